// Writes blocks: code construction, header, packed lengths and tokens.
#include "morva/engine/block_writer.h"

#include "morva/engine/run_stop.h"

namespace morva::engine {

// A block is written in one pass over the token area: encode_block closes the token buffer,
// completes the counts, builds the main and distance codes, packs the main lengths, and builds a
// third code from the packed items. Only then can the header and the tokens be written, since each
// step uses the results of the one before. The counts are added to, not set, so they must be
// cleared between blocks. finish_stream writes what is left and ends the stream.
void pack_lengths(const uint8_t* lengths, LengthItem* items, uint32_t& item_count, uint16_t* symbol_counts) {
    uint32_t n = 0;
    auto produce = [&](uint32_t symbol, uint32_t extra) {
        items[n++] = LengthItem{static_cast<uint8_t>(symbol), static_cast<uint8_t>(extra)};
        ++symbol_counts[symbol];
    };
    produce(lengths[0], 0);
    uint32_t i = 1;
    while (i < MAIN_SYMBOLS) {
        uint32_t previous = lengths[i - 1];
        if (lengths[i] != previous) {
            produce(lengths[i], 0);
            ++i;
            continue;
        }
        // The run leaves out the length already produced. Each item's extra value starts at 0 for
        // its shortest run: 3 to 6, 7 to 22 and 23 to 150. A run of 200 gives 150 (extra 127),
        // then 50 (extra 27); a run of 152 gives 150 and two plain lengths.
        uint32_t run = 0;
        while (i + run < MAIN_SYMBOLS && lengths[i + run] == previous) ++run;
        i += run;
        while (run > 0) {
            if (run <= 2) {
                for (; run > 0; --run) produce(previous, 0);
            } else if (run <= 6) {
                produce(REPEAT_SHORT, run - 3);
                run = 0;
            } else if (run <= 22) {
                produce(REPEAT_MEDIUM, run - 7);
                run = 0;
            } else {
                uint32_t take = run < 150 ? run : 150;
                produce(REPEAT_LONG, take - 23);
                run -= take;
            }
        }
    }
    item_count = n;
}

namespace {

inline void put_code(BitWriter& w, const uint16_t* codes, const uint8_t* lengths, uint32_t symbol) {
    uint32_t length = lengths[symbol];
    // Codes are held left-aligned in 16 bits. A length of 0 shifts everything out and writes
    // nothing.
    put_bits(w, static_cast<uint32_t>(codes[symbol]) >> (16 - length), length);
}

void put_small_number(BitWriter& w, uint32_t v) {
    if (v < 7) {
        put_bits(w, v, 3);
        return;
    }
    put_bits(w, 7, 3);
    // v - 7 zero bits, then a one.
    uint32_t zeros = v - 7;
    // Long zero runs go out in pieces to stay within the 32 bits put_bits takes. For v = 9 the
    // output is 111, then 001.
    for (; zeros >= 16; zeros -= 16) put_bits(w, 0, 16);
    put_bits(w, 1, zeros + 1);
}

// Class counts and near-triple counts from the four distance histograms.
void sum_histograms(TokenArea& area) {
    SymbolCounts& c = area.counts;
    for (uint32_t k = 0; k < DISTANCE_CLASSES; ++k) c.distance[k] = 0;
    for (uint32_t d = 0; d < 256; ++d) c.distance[area.short_class[d]] += c.long_near[d];
    // Starts at 2 because the index is the distance shifted right by 7, and distances below 256
    // are in long_near.
    for (uint32_t i = 2; i < 256; ++i) c.distance[area.long_class[i]] += c.long_far[i];
    for (uint32_t n = 0; n < NEAR_TRIPLE_COUNT; ++n) c.main[NEAR_TRIPLE_SYMBOL + n] = 0;
    for (uint32_t d = 0; d < 256; ++d) c.main[NEAR_TRIPLE_SYMBOL + area.bit_length[d]] += c.triple_near[d];
    // The index is the distance's high byte, hence the added 8: distance 0x300 has index 3, bit
    // length 2, and so symbol offset 10, the same as write_tokens finds.
    for (uint32_t i = 1; i < 16; ++i) c.main[NEAR_TRIPLE_SYMBOL + 8 + area.bit_length[i]] += c.triple_far[i];
}

void write_header(TokenArea& area, BitWriter& w) {
    const uint8_t* cl = area.code_length_lengths;
    uint32_t s = 0;
    while (s < 7 && cl[s + 1] == 0) ++s;
    uint32_t highest = 16;
    while (highest > 0 && cl[highest] == 0) --highest;
    uint32_t k = highest > s ? highest - s : 0;
    put_bits(w, s, 3);
    put_bits(w, k, 4);
    put_small_number(w, cl[0]);
    for (uint32_t i = s + 1; i <= s + k; ++i) put_small_number(w, cl[i]);
    for (uint32_t i = REPEAT_SHORT; i <= REPEAT_LONG; ++i) put_small_number(w, cl[i]);

    // The widths fit the extra values from pack_lengths: up to 3, 15 and 127.
    static constexpr uint8_t EXTRA_BITS[3] = {2, 4, 7};
    for (uint32_t i = 0; i < area.item_count; ++i) {
        const LengthItem item = area.items[i];
        put_code(w, area.code_length_codes, cl, item.symbol);
        if (item.symbol >= REPEAT_SHORT) put_bits(w, item.extra, EXTRA_BITS[item.symbol - REPEAT_SHORT]);
    }

    uint32_t n = DISTANCE_CLASSES;
    while (n > 0 && area.distance_lengths[n - 1] == 0) --n;
    put_bits(w, n, 5);
    for (uint32_t i = 0; i < n; ++i) put_small_number(w, area.distance_lengths[i]);
}

// Each code's bits and length in one word, so that writing a symbol takes one load.
void prepare_codes(TokenArea& area) {
    for (uint32_t i = 0; i < MAIN_SYMBOLS; ++i) {
        const uint32_t length = area.main_lengths[i];
        // Code bits in the low half, length in the high half: the 3-bit code 101 becomes 0x30005.
        area.main_put[i] = (static_cast<uint32_t>(area.main_codes[i]) >> (16 - length)) | (length << 16);
    }
    for (uint32_t c = 0; c < DISTANCE_CLASSES; ++c) {
        const uint32_t length = area.distance_lengths[c];
        const uint32_t code = static_cast<uint32_t>(area.distance_codes[c]) >> (16 - length);
        // The shift leaves room for the offset within the class, so write_tokens can put code and
        // offset in one call.
        area.distance_put[c] = code << CLASS_EXTRA[c];
        area.distance_width[c] = static_cast<uint8_t>(length + CLASS_EXTRA[c]);
    }
}

inline void put_prepared(BitWriter& w, uint32_t entry) { put_bits(w, entry & 0xFFFF, entry >> 16); }

// The tokens of the buffer; hot state in locals, written back once.
void write_tokens(TokenArea& area, BitWriter& out, uint32_t token_count) {
    // Until the write-back at the end, out is stale and must not be used for writing.
    BitWriter w = out;
    const uint8_t* bytes = area.buffer.bytes;
    const uint32_t* const main_put = area.main_put;
    const uint32_t* const distance_put = area.distance_put;
    const uint8_t* const distance_width = area.distance_width;
    uint32_t pos = 0;
    while (token_count > 0) {
        uint32_t flags = static_cast<uint32_t>(bytes[pos]) | (static_cast<uint32_t>(bytes[pos + 1]) << 8);
        pos += 2;
        uint32_t group = token_count < 16 ? token_count : 16;
        token_count -= group;
        for (uint32_t t = 0; t < group; ++t, flags <<= 1) {
            if ((flags & 0x8000) == 0) {
                put_prepared(w, main_put[bytes[pos++]]);
                continue;
            }
            // The length byte is stored with 9 added, so 13 means length 4. The distance follows,
            // low byte first.
            uint32_t length = bytes[pos] - 9u;
            uint32_t d = static_cast<uint32_t>(bytes[pos + 1]) | (static_cast<uint32_t>(bytes[pos + 2]) << 8);
            pos += 3;
            if (length >= 4) {
                put_prepared(w, main_put[length + LONG_MATCH_OFFSET]);
                uint32_t cls = d < 256 ? area.short_class[d] : area.long_class[d >> 7];
                put_bits(w, distance_put[cls] | (d - CLASS_BASE[cls]), distance_width[cls]);
            } else {
                // The symbol gives the distance's bit length, which implies its top bit, so only
                // the bits below it are sent. Distance 5 (101) has n = 3 and sends 01; distances 0
                // and 1 send nothing more.
                uint32_t n = bit_length(d);
                put_prepared(w, main_put[NEAR_TRIPLE_SYMBOL + n]);
                if (n >= 2) put_bits(w, d & ((1u << (n - 1)) - 1), n - 1);
            }
        }
    }
    out = w;
}

}  // namespace

void encode_block(TokenArea& area) {
    TokenBuffer& b = area.buffer;
    // The highest set bit of flags is a marker above the flags gathered so far. For 1011, partial
    // is 3, the flags are 011, and they are stored left-aligned as 0x6000 because write_tokens
    // tests the top bit first.
    uint32_t partial = 0;
    while ((b.flags >> partial) > 1) ++partial;
    uint32_t tokens = 16 * b.complete_words + partial;
    // An empty block must not be written: a token count of 0 is the end marker.
    if (tokens == 0) return;
    uint32_t left_aligned = ((b.flags ^ (1u << partial)) << (16 - partial)) & 0xFFFF;
    b.bytes[b.flag_slot] = static_cast<uint8_t>(left_aligned);
    b.bytes[b.flag_slot + 1] = static_cast<uint8_t>(left_aligned >> 8);

    BlockSink& sink = *area.sink;
    BitWriter& w = sink.writer;
    put_bits(w, tokens, 16);
    sum_histograms(area);
    build_stream_code_lengths(area.counts.main, MAIN_SYMBOLS, true, area.main_lengths, sink.huffman);
    assign_codes(area.main_lengths, MAIN_SYMBOLS, area.main_codes);
    build_stream_code_lengths(area.counts.distance, DISTANCE_CLASSES, false, area.distance_lengths, sink.huffman);
    assign_codes(area.distance_lengths, DISTANCE_CLASSES, area.distance_codes);
    pack_lengths(area.main_lengths, area.items, area.item_count, area.counts.code_length);
    build_stream_code_lengths(area.counts.code_length, CODE_LENGTH_SYMBOLS, false, area.code_length_lengths,
                              sink.huffman);
    assign_codes(area.code_length_lengths, CODE_LENGTH_SYMBOLS, area.code_length_codes);
    write_header(area, w);
    prepare_codes(area);
    write_tokens(area, w, tokens);

    // Brings bytes_out up to date before it is reported.
    sync_words(w);
    clear_counts(area.counts);
    empty_buffer(b);
    uint16_t answer = sink.report_progress(sink.context, sink.counts->bytes_in, sink.counts->bytes_out);
    if (answer == CALLBACK_ABORT) stop_run(RESULT_ABORTED);
}

void finish_stream(TokenArea& area) {
    encode_block(area);
    BitWriter& w = area.sink->writer;
    put_bits(w, 0, 16);
    flush_bits(w);
}

}  // namespace morva::engine
