"""The Python module against the programs: archives made by morva, brenk, the
zipfix fixture writer and zip are listed and read through dosarchivers, and each
entry's bytes are the bytes the programs extract (or the files that went in).

Run by ctest with PYTHONPATH at the built module and MORVA, UNKAVRO, BRENK and
ZIPFIX_TOOL naming the built programs.
"""
import calendar
import datetime
import os
import random
import shutil
import struct
import subprocess
import threading
import zlib

import pytest

import dosarchivers

MORVA = os.environ.get("MORVA", "morva")
UNKAVRO = os.environ.get("UNKAVRO", "unkavro")
BRENK = os.environ.get("BRENK", "brenk")
ZIPFIX_TOOL = os.environ.get("ZIPFIX_TOOL", "zipfix_tool")

# The stamp of every file the tests add: 1991-05-17 13:45:30, local time of the
# programs (TZ=UTC for them).
STAMP = datetime.datetime(1991, 5, 17, 13, 45, 30)


def require_tool(name):
    if shutil.which(name) is None:
        if os.environ.get("CI"):
            pytest.fail(f"peer tool missing in CI: {name} (scripts/deps.sh installs it)")
        pytest.skip(f"peer tool not installed: {name}")


def run(program, args, cwd):
    """Runs a program with drive C: at cwd; its output, after checking it ended 0."""
    env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(cwd), "DOS_DRIVE_C": str(cwd),
           "TZ": "UTC", "LANG": "C", "ARCHIVERS_THREADS": "1"}
    for name in ("ASAN_OPTIONS", "UBSAN_OPTIONS"):
        if name in os.environ:
            env[name] = os.environ[name]
    result = subprocess.run([program, *args], cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    output = result.stdout.decode("cp437")
    assert result.returncode == 0, f"{program} {args} ended {result.returncode}:\n{output}"
    return output


def lcg(seed):
    state = seed
    while True:
        state = (state * 1664525 + 1013904223) & 0xFFFFFFFF
        yield state >> 8


def sample_files():
    """Contents on which brenk's choice falls on each of its methods and morva's
    on storing and compressing: name -> bytes."""
    g = lcg(7)
    noise = bytes(next(g) & 255 for _ in range(3000))
    runs = bytearray()
    for _ in range(40):
        c = next(g) & 255
        runs += bytes([ord("x") if c == 0x90 else c]) * (3 + next(g) % 247)
    # 128 symbols drawn evenly: Huffman codes beat LZW.
    squeezable = bytes(next(g) % 128 for _ in range(10000))
    words = [b"archive ", b"the ", b"file ", b"of ", b"compress ", b"record\r\n", b"entry "]
    text = bytearray()
    while len(text) < 30000:
        text += words[next(g) % 7]
    return {"EMPTY.DAT": b"", "NOISE.BIN": noise, "PACK.DAT": bytes(runs),
            "SQUEEZE.DAT": squeezable, "TEXT.TXT": bytes(text)}


def write_files(directory, files):
    directory.mkdir(parents=True, exist_ok=True)
    stamp = calendar.timegm(STAMP.timetuple())
    for name, data in files.items():
        path = directory / name
        path.write_bytes(data)
        os.utime(path, (stamp, stamp))


def extracted(directory):
    """Every file below a directory: its path relative to it -> bytes."""
    return {p.relative_to(directory).as_posix(): p.read_bytes() for p in directory.rglob("*") if p.is_file()}


def is_directory(entry):
    return entry.attributes & 0x10 != 0


def check_entries(archive, expected, crc32=False, crc16=False):
    """The archive's file entries are exactly `expected` (path -> bytes); each reads
    back byte for byte and states its size, stamp and CRC."""
    files = [e for e in archive if not is_directory(e)]
    assert sorted(e.path for e in files) == sorted(expected)
    for entry in files:
        data = entry.read()
        assert data == expected[entry.path], entry.path
        assert entry.size == len(data), entry.path
        assert archive.read(entry.path) == data, entry.path
        if crc32:
            assert entry.crc == zlib.crc32(data), entry.path
        if crc16:
            assert entry.crc == crc16_arc(data), entry.path
    return files


def crc16_arc(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


# --- MRV -------------------------------------------------------------------

@pytest.mark.parametrize("options", [["-m0"], ["-c1"], [], ["-c9999"]],
                         ids=["stored", "index1", "index300", "index9999"])
def test_mrv_at_each_compression_index_reads_as_morva_extracts(tmp_path, options):
    files = sample_files()
    write_files(tmp_path / "IN", files)
    write_files(tmp_path / "IN" / "SUB", {"INNER.TXT": files["TEXT.TXT"][:7000], "RUNS.DAT": files["PACK.DAT"]})
    run(MORVA, ["a", "WORK", *options, "IN\\*.*"], tmp_path)
    run(MORVA, ["a", "WORK", *options, "-dSUB", "IN\\SUB\\*.*"], tmp_path)
    (tmp_path / "OUT").mkdir()
    run(MORVA, ["e", "WORK", "-dOUT"], tmp_path)
    out = extracted(tmp_path / "OUT")  # morva puts every directory's files into OUT
    expected = {name: out[name] for name in files}
    expected.update({"SUB\\INNER.TXT": out["INNER.TXT"], "SUB\\RUNS.DAT": out["RUNS.DAT"]})
    assert expected["TEXT.TXT"] == files["TEXT.TXT"]

    archive = dosarchivers.open(tmp_path / "WORK.MRV")
    assert archive.format == "mrv"
    entries = check_entries(archive, expected, crc32=True)
    for entry in entries:
        assert entry.date == STAMP, entry.path
        assert entry.directory == ("SUB" if entry.path.startswith("SUB\\") else "")
        assert not entry.encrypted
    by_path = {e.path: e for e in entries}
    # Stored with -m0 and where compressing gains nothing, compressed otherwise.
    assert by_path["NOISE.BIN"].method_code == 0
    assert by_path["TEXT.TXT"].method_code == (0 if options == ["-m0"] else 1)
    assert by_path["TEXT.TXT"].packed_size < len(files["TEXT.TXT"]) or options == ["-m0"]

    # The same from bytes.
    from_bytes = dosarchivers.open((tmp_path / "WORK.MRV").read_bytes())
    check_entries(from_bytes, expected)


# --- ZIP -------------------------------------------------------------------

def zipfix_archives(directory):
    subprocess.run([ZIPFIX_TOOL, "fixtures", str(directory)], check=True)
    return ["SHRUNK.ZIP", "REDUCED.ZIP", "IMPLODED.ZIP"]


@pytest.mark.parametrize("name, methods", [
    ("SHRUNK.ZIP", {"Shrunk"}),
    ("REDUCED.ZIP", {"Reduced1", "Reduced2", "Reduced3", "Reduced4"}),
    ("IMPLODED.ZIP", {"Imploded"}),
])
def test_zip_methods_read_as_unkavro_extracts(tmp_path, name, methods):
    zipfix_archives(tmp_path)
    run(UNKAVRO, ["-d", name, "OUT/"], tmp_path)
    expected = extracted(tmp_path / "OUT")
    archive = dosarchivers.open(str(tmp_path / name))
    assert archive.format == "zip"
    entries = check_entries(archive, expected, crc32=True)
    assert {e.method for e in entries} == methods
    codes = {"Shrunk": 1, "Reduced1": 2, "Reduced2": 3, "Reduced3": 4, "Reduced4": 5, "Imploded": 6}
    for entry in entries:
        assert entry.method_code == codes[entry.method], entry.path
        assert entry.directory == ""


def crc_table_entry(i):
    for _ in range(8):
        i = (i >> 1) ^ 0xEDB88320 if i & 1 else i >> 1
    return i


CRC_TABLE = [crc_table_entry(i) for i in range(256)]


def encrypted_zip(data, password):
    """The archive with every member encrypted by the traditional ZIP cipher, its
    data as it was: a 12-byte header in front, sizes and offsets moved."""
    def crc_step(crc, byte):
        return (crc >> 8) ^ CRC_TABLE[(crc ^ byte) & 0xFF]

    def encrypt(plain):
        keys = [0x12345678, 0x23456789, 0x34567890]

        def update(byte):
            keys[0] = crc_step(keys[0], byte)
            keys[1] = ((keys[1] + (keys[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
            keys[2] = crc_step(keys[2], keys[1] >> 24)

        for byte in password:
            update(byte)
        out = bytearray()
        for byte in plain:
            temp = (keys[2] | 2) & 0xFFFF
            out.append(byte ^ ((temp * (temp ^ 1)) >> 8) & 0xFF)
            update(byte)
        return bytes(out)

    end = data.rfind(b"PK\x05\x06")
    count, cd_size, cd_offset = struct.unpack_from("<HII", data, end + 10)
    body, directory, at = bytearray(), bytearray(), cd_offset
    for _ in range(count):
        (flags, crc, packed, name_len, extra_len, comment_len, local) = struct.unpack_from("<8xH6xII4xHHH8xI", data, at)
        central = bytearray(data[at: at + 46 + name_len + extra_len + comment_len])
        at += len(central)
        l_name, l_extra = struct.unpack_from("<HH", data, local + 26)
        header = bytearray(data[local: local + 30 + l_name + l_extra])
        start = local + len(header)
        secret = encrypt(bytes(random.Random(crc).randrange(256) for _ in range(10)) + struct.pack("<I", crc)[2:] +
                         data[start: start + packed])
        struct.pack_into("<H", header, 6, flags | 1)
        struct.pack_into("<I", header, 18, len(secret))
        struct.pack_into("<H", central, 8, flags | 1)
        struct.pack_into("<I", central, 20, len(secret))
        struct.pack_into("<I", central, 42, len(body))
        body += header + secret
        directory += central
    return bytes(body + directory + struct.pack("<4s4H2IH", b"PK\x05\x06", 0, 0, count, count, len(directory),
                                                len(body), 0))


def test_zip_methods_encrypted_read_as_unkavro_extracts(tmp_path):
    for name in zipfix_archives(tmp_path):
        (tmp_path / ("X" + name)).write_bytes(encrypted_zip((tmp_path / name).read_bytes(), b"Key91"))
        out = tmp_path / ("OUT" + name[0])
        out.mkdir()
        run(UNKAVRO, ["-sKey91", "X" + name, out.name + "/"], tmp_path)
        expected = extracted(out)
        assert len(expected) >= 6
        archive = dosarchivers.open(tmp_path / ("X" + name), password="Key91")
        for entry in check_entries(archive, expected, crc32=True):
            assert entry.encrypted
            assert entry.method != "Stored"


def zip_tree(tmp_path, files, options):
    require_tool("zip")
    write_files(tmp_path / "IN", files)
    subprocess.run(["zip", "-q", "-X", *options, "../ARC.ZIP", *files], cwd=tmp_path / "IN", check=True)
    return tmp_path / "ARC.ZIP"


def test_zip_stored_and_encrypted_read_as_unkavro_extracts(tmp_path):
    files = sample_files()
    path = zip_tree(tmp_path, files, ["-0", "-P", "Secret"])
    (tmp_path / "OUT").mkdir()
    run(UNKAVRO, ["-sSecret", "ARC.ZIP", "OUT/"], tmp_path)
    expected = extracted(tmp_path / "OUT")
    assert expected == files
    archive = dosarchivers.open(path, password="Secret")
    entries = check_entries(archive, expected, crc32=True)
    for entry in entries:
        assert entry.method == "Stored" and entry.method_code == 0
        assert entry.date == STAMP
    assert archive["TEXT.TXT"].encrypted and archive["TEXT.TXT"].packed_size == len(files["TEXT.TXT"]) + 12
    # Bytes passwords are taken as they are.
    assert dosarchivers.open(path, password=b"Secret").read("TEXT.TXT") == files["TEXT.TXT"]


def test_zip_password_errors(tmp_path):
    files = {"TEXT.TXT": sample_files()["TEXT.TXT"]}
    path = zip_tree(tmp_path, files, ["-0", "-P", "Secret"])
    with pytest.raises(dosarchivers.NeedsPassword):
        dosarchivers.open(path).read("TEXT.TXT")
    # Case counts.
    with pytest.raises(dosarchivers.WrongPassword):
        dosarchivers.open(path, password="secret").read(0)


def test_zip_deflated_member_lists_but_is_unsupported(tmp_path):
    files = {"TEXT.TXT": sample_files()["TEXT.TXT"], "EMPTY.DAT": b""}
    path = zip_tree(tmp_path, files, ["-9"])
    archive = dosarchivers.open(path)
    text = archive["TEXT.TXT"]
    assert text.method_code == 8 and text.size == len(files["TEXT.TXT"])
    with pytest.raises(dosarchivers.UnsupportedMethod, match="TEXT.TXT"):
        text.read()


# --- ARC -------------------------------------------------------------------

ARC_CASES = [
    # what, brenk's configuration, command, password, the methods it chose
    ("stored packed squeezed squashed", "", "a", None,
     {"EMPTY.DAT": "Stored", "NOISE.BIN": "Stored", "PACK.DAT": "Packed", "SQUEEZE.DAT": "Squeezed",
      "TEXT.TXT": "Squashed"}),
    ("crunched", "SQUASH DISABLE\r\n", "a", None,
     {"EMPTY.DAT": "Stored", "NOISE.BIN": "Stored", "PACK.DAT": "Packed", "SQUEEZE.DAT": "Squeezed",
      "TEXT.TXT": "Crunched"}),
    ("garbled", "", "agsecret", "SECRET",
     {"EMPTY.DAT": "Stored", "NOISE.BIN": "Stored", "PACK.DAT": "Packed", "SQUEEZE.DAT": "Squeezed",
      "TEXT.TXT": "Squashed"}),
    ("garbled crunched", "SQUASH DISABLE\r\n", "agsecret", "SECRET",
     {"TEXT.TXT": "Crunched"}),
]
ARC_CODES = {"Stored": 2, "Packed": 3, "Squeezed": 4, "Crunched": 8, "Squashed": 9}


@pytest.mark.parametrize("what, config, command, password, methods", ARC_CASES, ids=[c[0] for c in ARC_CASES])
def test_arc_methods_read_as_the_files_that_went_in(tmp_path, what, config, command, password, methods):
    files = sample_files()
    write_files(tmp_path, files)
    if config:
        (tmp_path / "BRENK.CFG").write_bytes(config.encode())
    run(BRENK, [command, "WORK", *files], tmp_path)
    listing = run(BRENK, ["v", "WORK"], tmp_path)
    archive = dosarchivers.open(tmp_path / "WORK.ARC", password=password)
    assert archive.format == "arc"
    entries = check_entries(archive, files, crc16=True)
    for entry in entries:
        if entry.path in methods:
            assert entry.method == methods[entry.path], entry.path
        assert entry.method_code == ARC_CODES[entry.method]
        assert f"{entry.name:<14}" in listing
        assert entry.date == STAMP
        assert entry.packed_size <= len(files[entry.path]) or entry.method == "Squeezed"
        assert entry.directory == "" and entry.attributes == 0


def test_arc_garbled_reads_as_the_peer_extracts(tmp_path):
    require_tool("arc")
    files = sample_files()
    write_files(tmp_path, files)
    run(BRENK, ["agsecret", "WORK", *files], tmp_path)
    (tmp_path / "OUT").mkdir()
    subprocess.run(["arc", "xgSECRET", "../WORK.ARC"], cwd=tmp_path / "OUT", check=True, stdout=subprocess.DEVNULL)
    expected = extracted(tmp_path / "OUT")
    check_entries(dosarchivers.open(tmp_path / "WORK.ARC", password="SECRET"), expected)
    # Without the password no garbled entry passes as read: its check fails.
    archive = dosarchivers.open(tmp_path / "WORK.ARC")
    with pytest.raises((dosarchivers.BadData, dosarchivers.NeedsPassword)):
        archive.read("TEXT.TXT")
    with pytest.raises((dosarchivers.BadData, dosarchivers.WrongPassword)):
        dosarchivers.open(tmp_path / "WORK.ARC", password="OTHER").read("TEXT.TXT")


def arc_entry(name, data, method=2, date=0x16B1, time=0x6DAF, crc=None):
    """An ARC entry built by hand (stored unless said otherwise)."""
    header = struct.pack("<BB13sIHHHI", 0x1A, method, name.ljust(13, b"\0"), len(data), date, time,
                         crc16_arc(data) if crc is None else crc, len(data))
    return header + data


ARC_END = b"\x1a\x00"


def test_arc_names_in_code_page_437_and_stamps_that_name_no_time():
    data = b"inhalt\r\n"
    archive = dosarchivers.open(arc_entry(b"\x81BER.TXT", data, date=0, time=0) +
                                arc_entry(b"LATE.TXT", data, date=0x16B1, time=(24 << 11)) + ARC_END)
    first, second = archive
    assert first.name == "\u00fcBER.TXT" and first.name_raw == b"\x81BER.TXT"
    assert archive.read(b"\x81BER.TXT") == data and archive.read("\u00fcBER.TXT") == data
    # Day 0 of month 0, and 24:00: no datetime, the stored fields stay.
    assert first.date is None and (first.dos_date, first.dos_time) == (0, 0)
    assert second.date is None and second.dos_time == 24 << 11


# --- Errors ----------------------------------------------------------------

def test_error_classes_form_one_family():
    for name in ("NotAnArchive", "DamagedArchive", "BadData", "WrongPassword", "NeedsPassword",
                 "UnsupportedMethod", "IOError"):
        cls = getattr(dosarchivers, name)
        assert issubclass(cls, dosarchivers.Error) and cls is not dosarchivers.Error
    assert issubclass(dosarchivers.IOError, OSError)
    assert not issubclass(dosarchivers.BadData, OSError)


def test_open_errors(tmp_path):
    with pytest.raises(dosarchivers.NotAnArchive):
        dosarchivers.open(b"plain text, no archive at all\r\n" * 10)
    with pytest.raises(dosarchivers.NotAnArchive):
        dosarchivers.open(b"")
    missing = tmp_path / "MISSING.ZIP"
    with pytest.raises(dosarchivers.IOError) as caught:
        dosarchivers.open(missing)
    assert caught.value.errno == 2 and caught.value.filename == str(missing)
    with pytest.raises(OSError):
        dosarchivers.open(str(tmp_path))  # a directory
    with pytest.raises(TypeError):
        dosarchivers.open(42)
    with pytest.raises(TypeError):
        dosarchivers.open(b"", password=3)


def flip(data, at):
    data = bytearray(data)
    data[at] ^= 0xFF
    return bytes(data)


def test_damaged_archives_and_bad_data(tmp_path):
    files = sample_files()
    write_files(tmp_path, files)
    run(MORVA, ["a", "WORK", "TEXT.TXT", "NOISE.BIN"], tmp_path)
    run(BRENK, ["a", "WORK", "TEXT.TXT", "NOISE.BIN"], tmp_path)
    mrv = (tmp_path / "WORK.MRV").read_bytes()
    arc = (tmp_path / "WORK.ARC").read_bytes()
    zipfix_archives(tmp_path)
    shrunk = (tmp_path / "SHRUNK.ZIP").read_bytes()

    # Cut short inside the entries' data; a ZIP directory said to start beyond
    # the end of the data.
    end = shrunk.rfind(b"PK\x05\x06")
    beyond = shrunk[: end + 16] + struct.pack("<I", len(shrunk) + 100) + shrunk[end + 20:]
    for data in (mrv[: len(mrv) * 2 // 3], arc[: len(arc) * 2 // 3], beyond):
        with pytest.raises(dosarchivers.DamagedArchive):
            dosarchivers.open(data)
    # A changed byte in stored data: that entry fails its check, the others
    # still read.
    for data in (arc, mrv):
        noise_at = data.find(files["NOISE.BIN"][:64])
        assert noise_at > 0
        archive = dosarchivers.open(flip(data, noise_at + 10))
        with pytest.raises(dosarchivers.BadData, match="NOISE.BIN"):
            archive.read("NOISE.BIN")
        assert archive.read("TEXT.TXT") == files["TEXT.TXT"]


# --- The module's own objects ---------------------------------------------

def small_zip_bytes():
    """Two stored members, version 1.0 to extract, stamped 1991-05-17 13:45:30."""
    body, directory = b"", b""
    for name, data in ((b"A.TXT", b"first\r\n"), (b"B.TXT", b"second\r\n")):
        fields = struct.pack("<HHHHHIII", 10, 0, 0, 0x6DAF, 0x16B1, zlib.crc32(data), len(data), len(data))
        directory += b"PK\x01\x02" + struct.pack("<H", 10) + fields + struct.pack("<HHHHHII", len(name), 0, 0, 0, 0, 0x20,
                                                                                 len(body)) + name
        body += b"PK\x03\x04" + fields + struct.pack("<HH", len(name), 0) + name + data
    return body + directory + struct.pack("<4s4H2IH", b"PK\x05\x06", 0, 0, 2, 2, len(directory), len(body), 0)


def small_zip():
    return dosarchivers.open(small_zip_bytes())


def test_entries_by_index_name_and_iteration():
    archive = small_zip()
    assert len(archive) == 2 and [e.name for e in archive] == ["A.TXT", "B.TXT"]
    assert [e.name for e in archive.entries] == ["A.TXT", "B.TXT"]
    assert archive.read(1) == archive.read(-1) == archive.read("B.TXT") == archive[1].read() == b"second\r\n"
    with pytest.raises(IndexError):
        archive.read(2)
    with pytest.raises(KeyError):
        archive.read("C.TXT")
    with pytest.raises(TypeError):
        archive.read(1.0)
    assert archive.format == "zip" and archive.comment == "" and archive.comment_raw == b""


def test_open_takes_paths_and_buffers(tmp_path):
    data = small_zip_bytes()
    (tmp_path / "A.ZIP").write_bytes(data)
    for source in (tmp_path / "A.ZIP", str(tmp_path / "A.ZIP"), data, bytearray(data), memoryview(data)):
        assert dosarchivers.open(source).read(0) == b"first\r\n"


def test_closed_archive_keeps_its_listing_but_reads_no_more():
    with small_zip() as archive:
        entry = archive[0]
        assert not archive.closed
    assert archive.closed and "closed" in repr(archive)
    assert entry.name == "A.TXT" and entry.size == 7
    with pytest.raises(ValueError):
        entry.read()
    with pytest.raises(ValueError):
        archive.read(0)


def test_reads_from_many_threads_at_once(tmp_path):
    zipfix_archives(tmp_path)
    archive = dosarchivers.open(tmp_path / "IMPLODED.ZIP")
    (tmp_path / "OUT").mkdir()
    run(UNKAVRO, ["IMPLODED.ZIP", "OUT/"], tmp_path)
    files = extracted(tmp_path / "OUT")
    results, errors = {}, []
    start = threading.Barrier(8)

    def reader(worker):
        start.wait()
        try:
            for _ in range(5):
                for entry in archive:
                    if entry.read() != files[entry.name]:
                        errors.append((worker, entry.name))
            results[worker] = True
        except Exception as error:  # reported below, with the worker
            errors.append((worker, error))

    threads = [threading.Thread(target=reader, args=(i,)) for i in range(8)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert errors == [] and len(results) == 8
