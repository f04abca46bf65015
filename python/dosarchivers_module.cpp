// The Python module `dosarchivers`: the reading library for MRV, ZIP and ARC
// archives as Python objects.
//
//   archive = dosarchivers.open("OLD.ZIP", password="secret")
//   for entry in archive: print(entry.name, entry.size, entry.date)
//   data = archive.read("README.TXT")
//
// An open archive is immutable, so reads release the GIL and any number of
// threads may read from one archive at once. Every error value of the library
// is its own exception class below dosarchivers.Error.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cerrno>
#include <cstring>
#include <ios>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "reader/dosarchivers.h"

namespace py = pybind11;
using dosarchivers::Error;

namespace {

// The exception classes, one per error value; made once when the module is
// imported and kept by the module object for its lifetime.
struct ErrorClasses {
    py::object base;
    py::object by_value[8];
};

ErrorClasses& error_classes() {
    // Filled by the module initialiser; the objects are owned by the module's
    // namespace as well, so this table never outlives them in practice. It is
    // leaked on purpose: Python objects must not be released after finalisation.
    static ErrorClasses* classes = new ErrorClasses;
    return *classes;
}

const char* format_name(dosarchivers::Format format) {
    switch (format) {
    case dosarchivers::Format::mrv: return "mrv";
    case dosarchivers::Format::zip: return "zip";
    case dosarchivers::Format::arc: return "arc";
    }
    return "unknown";
}

// Raises the exception class of an error value with the library's text and,
// when there is one, what it concerns (an entry or a file name).
[[noreturn]] void raise_error(Error error, const py::object& about, int os_errno = 0) {
    const size_t value = static_cast<size_t>(error);
    ErrorClasses& classes = error_classes();
    py::object type = value < std::size(classes.by_value) && classes.by_value[value] ? classes.by_value[value] : classes.base;
    std::string text = dosarchivers::error_text(error);
    py::object exception;
    if (error == Error::io_error) {
        // An OSError: errno, text and the file name as OSError keeps them.
        if (os_errno != 0) text = std::strerror(os_errno);
        exception = type(os_errno != 0 ? py::object(py::int_(os_errno)) : py::none(), text, about);
    } else if (about.is_none()) {
        exception = type(text);
    } else {
        exception = type(py::str("{}: {}").format(text, about));
    }
    PyErr_SetObject(type.ptr(), exception.ptr());
    throw py::error_already_set();
}

// Bytes of code page 437 as a Python text (every byte has a character).
py::str cp437_text(const std::string& bytes) {
    return py::reinterpret_steal<py::str>(PyUnicode_Decode(bytes.data(), static_cast<Py_ssize_t>(bytes.size()), "cp437", "strict"));
}

py::str utf8_text(const std::string& utf8) {
    // The library hands valid UTF-8; a stray byte shows as U+FFFD rather than
    // making an entry unlistable.
    PyObject* text = PyUnicode_DecodeUTF8(utf8.data(), static_cast<Py_ssize_t>(utf8.size()), "replace");
    if (text == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(text);
}

// The naive local date and time of a packed DOS stamp; None when the stamp
// names no real day or time (month 0, day 31 of a short month, 24:00 and on).
py::object dos_datetime(uint16_t date, uint16_t time) {
    const int year = 1980 + (date >> 9), month = (date >> 5) & 15, day = date & 31;
    const int hour = time >> 11, minute = (time >> 5) & 63, second = (time & 31) * 2;
    try {
        return py::module_::import("datetime").attr("datetime")(year, month, day, hour, minute, second);
    } catch (py::error_already_set& e) {
        if (!e.matches(PyExc_ValueError)) throw;
        return py::none();
    }
}

// The open archive behind an Archive object and its entries. close() drops it;
// a read under way holds its own reference, so it finishes first.
struct Holder {
    std::shared_ptr<const dosarchivers::Archive> archive;
    std::string path;  // as the file system has it; empty for an archive from bytes
};

// A file name as Python shows it (undecodable bytes as surrogate escapes).
py::object path_text(const std::string& path) {
    return py::module_::import("os").attr("fsdecode")(py::bytes(path));
}

std::shared_ptr<const dosarchivers::Archive> live(const Holder& holder) {
    if (!holder.archive) throw py::value_error("I/O operation on closed archive");
    return holder.archive;
}

py::bytes read_entry(const std::shared_ptr<Holder>& holder, size_t index) {
    std::shared_ptr<const dosarchivers::Archive> archive = live(*holder);
    std::vector<uint8_t> out;
    Error error;
    {
        py::gil_scoped_release release;
        error = archive->read(index, out);
    }
    if (error != Error::none) {
        const dosarchivers::Entry& entry = archive->entries()[index];
        raise_error(error, utf8_text(entry.directory_utf8.empty() ? entry.name_utf8
                                                                  : entry.directory_utf8 + "\\" + entry.name_utf8));
    }
    return py::bytes(reinterpret_cast<const char*>(out.data()), out.size());
}

struct PyEntry {
    std::shared_ptr<Holder> holder;
    size_t index;
    dosarchivers::Entry entry;  // a copy, so the fields stay readable after close()

    // The archive directory and the name joined as the listings show them.
    std::string path() const {
        return entry.directory_utf8.empty() ? entry.name_utf8 : entry.directory_utf8 + "\\" + entry.name_utf8;
    }
};

struct PyArchive {
    std::shared_ptr<Holder> holder;
    dosarchivers::Format format;
    std::string comment;
    std::vector<PyEntry> entries;

    size_t find(const py::object& key) const {
        if (py::isinstance<py::int_>(key)) {
            py::ssize_t i = key.cast<py::ssize_t>();
            const py::ssize_t n = static_cast<py::ssize_t>(entries.size());
            if (i < 0) i += n;
            if (i < 0 || i >= n) throw py::index_error("entry index out of range");
            return static_cast<size_t>(i);
        }
        if (py::isinstance<py::bytes>(key)) {
            // Bytes name the entry as stored; "DIR\NAME" also finds an MRV entry in DIR.
            const std::string raw = key.cast<std::string>();
            for (const PyEntry& e : entries) {
                if (raw == e.entry.name || (!e.entry.directory.empty() && raw == e.entry.directory + "\\" + e.entry.name)) return e.index;
            }
        } else if (py::isinstance<py::str>(key)) {
            const std::string name = key.cast<std::string>();
            for (const PyEntry& e : entries) {
                if (name == e.path() || (e.entry.directory_utf8.empty() && name == e.entry.name_utf8)) return e.index;
            }
        } else {
            throw py::type_error("an entry is named by an index, a str or bytes");
        }
        throw py::key_error(py::repr(key).cast<std::string>());
    }
};

// Password: None, bytes as they are, or a text in code page 437 (the code page
// the archives' own programs took their passwords in).
std::string password_bytes(const py::object& password) {
    if (password.is_none()) return "";
    if (py::isinstance<py::bytes>(password)) return password.cast<std::string>();
    if (py::isinstance<py::str>(password)) {
        PyObject* encoded = PyUnicode_AsEncodedString(password.ptr(), "cp437", "strict");
        if (encoded == nullptr) throw py::error_already_set();
        return py::reinterpret_steal<py::bytes>(encoded).cast<std::string>();
    }
    throw py::type_error("password must be str, bytes or None");
}

PyArchive open_archive(const py::object& source, const py::object& password) {
    const std::string key = password_bytes(password);
    auto holder = std::make_shared<Holder>();
    Error error = Error::none;
    int os_errno = 0;
    std::optional<dosarchivers::Archive> archive;
    const bool is_path = py::isinstance<py::str>(source) || py::hasattr(source, "__fspath__");
    if (is_path) {
        // A path: the file system's own encoding of it, as open() uses.
        py::object os = py::module_::import("os");
        const std::string path = os.attr("fsencode")(source).cast<std::string>();
        holder->path = path;
        py::gil_scoped_release release;
        errno = 0;
        try {
            archive.emplace(dosarchivers::Archive::open_file(path, key, &error));
        } catch (const std::ios_base::failure&) {
            // A stream read that failed (a directory, say) is an I/O error like any other.
            archive.emplace();
            error = Error::io_error;
        }
        os_errno = errno;
    } else {
        // Anything with the buffer protocol: bytes, bytearray, memoryview, mmap.
        if (!PyObject_CheckBuffer(source.ptr())) throw py::type_error("open() takes a path or bytes");
        py::buffer_info info = py::reinterpret_borrow<py::buffer>(source).request();
        if (info.ndim > 1 && info.strides.back() != info.itemsize) throw py::type_error("open() needs contiguous bytes");
        const auto* begin = static_cast<const uint8_t*>(info.ptr);
        std::vector<uint8_t> bytes(begin, begin + info.size * info.itemsize);
        py::gil_scoped_release release;
        archive.emplace(dosarchivers::Archive::open_memory(std::move(bytes), key, &error));
    }
    if (error == Error::none && !archive->ok()) error = archive->error();
    if (error != Error::none) raise_error(error, is_path ? path_text(holder->path) : py::object(py::none()), error == Error::io_error ? os_errno : 0);

    PyArchive result;
    result.format = archive->format();
    result.comment = archive->comment();
    holder->archive = std::make_shared<const dosarchivers::Archive>(std::move(*archive));
    result.holder = holder;
    const std::vector<dosarchivers::Entry>& entries = holder->archive->entries();
    result.entries.reserve(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) result.entries.push_back(PyEntry{holder, i, entries[i]});
    return result;
}

py::bytes as_bytes(const std::string& s) { return py::bytes(s); }

}  // namespace

PYBIND11_MODULE(dosarchivers, m) {
    m.doc() = "Reads MRV, ZIP (stored, shrunk, reduced, imploded, traditional encryption) "
              "and ARC (stored, packed, squeezed, crunched, squashed, garbled) archives.";

    ErrorClasses& classes = error_classes();
    classes.base = py::reinterpret_steal<py::object>(
        PyErr_NewExceptionWithDoc("dosarchivers.Error", "Base class of the errors of dosarchivers.", PyExc_Exception, nullptr));
    m.attr("Error") = classes.base;
    struct Kind {
        Error value;
        const char* name;
        const char* doc;
    };
    const Kind kinds[] = {
        {Error::not_an_archive, "NotAnArchive", "The data is no MRV, ZIP or ARC archive."},
        {Error::damaged_archive, "DamagedArchive", "The archive's structure is damaged or inconsistent."},
        {Error::bad_data, "BadData", "An entry's data does not decode or fails its CRC check."},
        {Error::wrong_password, "WrongPassword", "The password given does not open the entry."},
        {Error::needs_password, "NeedsPassword", "The entry is encrypted and no password was given."},
        {Error::unsupported_method, "UnsupportedMethod", "The entry's method is not one this library reads."},
    };
    for (const Kind& kind : kinds) {
        const std::string qualified = std::string("dosarchivers.") + kind.name;
        py::object type = py::reinterpret_steal<py::object>(
            PyErr_NewExceptionWithDoc(qualified.c_str(), kind.doc, classes.base.ptr(), nullptr));
        classes.by_value[static_cast<size_t>(kind.value)] = type;
        m.attr(kind.name) = type;
    }
    // Reading a file failed: both a dosarchivers.Error and an OSError, with
    // errno and filename where they are known.
    py::tuple io_bases = py::make_tuple(classes.base, py::reinterpret_borrow<py::object>(PyExc_OSError));
    py::object io_type = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "dosarchivers.IOError", "Reading the archive failed.", io_bases.ptr(), nullptr));
    classes.by_value[static_cast<size_t>(Error::io_error)] = io_type;
    m.attr("IOError") = io_type;

    py::class_<PyEntry>(m, "Entry", "One entry of an archive; read() gives its bytes.")
        .def_property_readonly("name", [](const PyEntry& e) { return utf8_text(e.entry.name_utf8); },
                               "The name as UTF-8 text.")
        .def_property_readonly("name_raw", [](const PyEntry& e) { return as_bytes(e.entry.name); },
                               "The name as stored (code page 437 bytes).")
        .def_property_readonly("directory", [](const PyEntry& e) { return utf8_text(e.entry.directory_utf8); },
                               "MRV: the archive directory, parts joined by '\\' ('' for the root); '' otherwise.")
        .def_property_readonly("directory_raw", [](const PyEntry& e) { return as_bytes(e.entry.directory); })
        .def_property_readonly("path", [](const PyEntry& e) { return utf8_text(e.path()); },
                               "directory\\name, or the name when there is no directory.")
        .def_property_readonly("size", [](const PyEntry& e) { return e.entry.size; })
        .def_property_readonly("packed_size", [](const PyEntry& e) { return e.entry.packed_size; })
        .def_property_readonly("method", [](const PyEntry& e) { return e.entry.method; })
        .def_property_readonly("method_code", [](const PyEntry& e) { return e.entry.method_code; })
        .def_property_readonly("date", [](const PyEntry& e) { return dos_datetime(e.entry.dos_date, e.entry.dos_time); },
                               "The stamp as a naive local datetime.datetime, None if it names no real time.")
        .def_property_readonly("dos_date", [](const PyEntry& e) { return e.entry.dos_date; })
        .def_property_readonly("dos_time", [](const PyEntry& e) { return e.entry.dos_time; })
        .def_property_readonly("attributes", [](const PyEntry& e) { return e.entry.attributes; })
        .def_property_readonly("crc", [](const PyEntry& e) { return e.entry.crc; })
        .def_property_readonly("encrypted", [](const PyEntry& e) { return e.entry.encrypted; })
        .def_property_readonly("comment", [](const PyEntry& e) { return cp437_text(e.entry.comment); },
                               "The file comment ('' if none), decoded from code page 437.")
        .def_property_readonly("comment_raw", [](const PyEntry& e) { return as_bytes(e.entry.comment); })
        .def("read", [](const PyEntry& e) { return read_entry(e.holder, e.index); },
             "The entry's bytes, CRC checked.")
        .def("__repr__", [](const PyEntry& e) {
            return "<dosarchivers.Entry " + py::repr(utf8_text(e.path())).cast<std::string>() + " " + e.entry.method +
                   " " + std::to_string(e.entry.size) + ">";
        });

    py::class_<PyArchive>(m, "Archive", "An open archive: a sequence of entries.")
        .def_property_readonly("format", [](const PyArchive& a) { return format_name(a.format); },
                               "'mrv', 'zip' or 'arc'.")
        .def_property_readonly("comment", [](const PyArchive& a) { return cp437_text(a.comment); },
                               "The archive comment ('' if none), decoded from code page 437.")
        .def_property_readonly("comment_raw", [](const PyArchive& a) { return as_bytes(a.comment); })
        .def_property_readonly("entries", [](const PyArchive& a) { return a.entries; })
        .def_property_readonly("closed", [](const PyArchive& a) { return !a.holder->archive; })
        .def("read", [](const PyArchive& a, const py::object& key) { return read_entry(a.holder, a.find(key)); },
             py::arg("name_or_index"), "The bytes of the entry with this index, path or name.")
        .def("close", [](PyArchive& a) { a.holder->archive.reset(); },
             "Frees the archive's data; its entries keep their fields but can no longer be read.")
        .def("__len__", [](const PyArchive& a) { return a.entries.size(); })
        .def("__getitem__", [](const PyArchive& a, const py::object& key) { return a.entries[a.find(key)]; })
        .def("__iter__", [](const PyArchive& a) { return py::iter(py::cast(a.entries)); })
        .def("__enter__", [](const py::object& self) { return self; })
        .def("__exit__", [](PyArchive& a, const py::args&) {
            a.holder->archive.reset();
            return false;
        })
        .def("__repr__", [](const PyArchive& a) {
            const std::string source = a.holder->path.empty() ? "from bytes" : py::repr(path_text(a.holder->path)).cast<std::string>();
            return "<dosarchivers.Archive " + source + " " + format_name(a.format) + ", " +
                   std::to_string(a.entries.size()) + " entries" + (a.holder->archive ? "" : ", closed") + ">";
        });

    m.def("open", &open_archive, py::arg("path_or_bytes"), py::arg("password") = py::none(),
          "Opens an archive from a path (str or os.PathLike) or from bytes; the format is "
          "recognised from the data. The password (str in code page 437, or bytes) opens "
          "encrypted ZIP members and garbled ARC entries.");
}
