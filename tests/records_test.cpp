// Initial-property records: the bytes the builder writes, what ApplyRecord
// makes of them, and how it meets malformed input.
#include "fuzz/RecordProbe.h"
#include "toolkit/Record.h"
#include "toolkit/Window.h" // kNoIndex

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>

using record_probe::Probe;
using tk::Color;
using tk::Record;
using tk::Value;

namespace {

using Bytes = std::vector<uint8_t>;

// Builds one entry by hand: the name, one space, then the raw value bytes. Nothing is checked, so
// the malformed cases can pass an empty name, an unknown one or too few bytes. Zero bytes in the
// value are kept, because the append goes by iterators and not by a terminator.
std::string Entry(std::string_view name, const Bytes& value) {
    std::string s(name);
    s.push_back(' ');
    s.append(value.begin(), value.end());
    return s;
}

// Takes the vector by value, so the caller's bytes stay as they were. Used to put a string's text
// behind its four count bytes.
Bytes Concat(Bytes a, std::string_view tail) {
    a.insert(a.end(), tail.begin(), tail.end());
    return a;
}

// Makes byte strings readable in failure messages. The loop variable has to be unsigned: 0xe8 then
// gives digits[14] and digits[8], "e8 ", where a signed char would shift to a negative index.
std::string Hex(std::string_view s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
        out.push_back(' ');
    }
    return out;
}

// A copy on the heap of exactly its size, so that a read past the end leaves
// the allocation (and the sanitiser build reports it).
class Exact {
public:
    // An empty record still gets an allocation of one byte, but size_ stays 0, so View() is empty.
    explicit Exact(std::string_view s) : data_(new char[s.size() ? s.size() : 1]), size_(s.size()) {
        std::memcpy(data_.get(), s.data(), s.size());
    }
    // The view borrows the buffer and is valid only while this object lives. In Apply the
    // temporary lasts until the end of the full expression, so it outlives the ApplyRecord call.
    std::string_view View() const { return {data_.get(), size_}; }

private:
    std::unique_ptr<char[]> data_;
    size_t size_;
};

// Applies a record held in an exact-size buffer.
void Apply(Probe& p, std::string_view record) { tk::ApplyRecord(p, Exact(record).View()); }

const std::string kDesktopLabel = "ディスクトップ画像(Jpg/Png/heic)"; // 23 characters, 41 bytes

// ---------------------------------------------------------------- byte layout

struct LayoutCase {
    const char* label;
    // What the builder produced; name and value below spell out the same entry by hand.
    Record record;
    const char* name;
    // The value bytes alone; Entry() adds the name and the space in front of them.
    Bytes value;
    Value decoded;
};

// Integers take eight bytes, lowest first: 1000 is 0x3e8 and becomes e8 03 and six zeros. kNoIndex
// is the 32-bit minimum widened with its sign, so 00 00 00 80 is followed by four ff bytes. Code()
// writes eight bytes as well, Byte() and Bool() just one.
std::vector<LayoutCase> LayoutCases() {
    // Strings carry a four-byte count of bytes, not characters: the 41 bytes of kDesktopLabel give
    // 0x29. Floating values are IEEE 754, lowest byte first: 12.0f is 0x41400000 and ends in 40
    // 41, while 3.0 as a double is 0x4008000000000000 and ends in 08 40.
    return {
        {"Width 1000", Record().Int("Width", 1000), "Width", {0xe8, 0x03, 0, 0, 0, 0, 0, 0}, int64_t(1000)},
        {"Index of no array", Record().Int("Index", tk::kNoIndex), "Index",
         {0x00, 0x00, 0x00, 0x80, 0xff, 0xff, 0xff, 0xff}, int64_t(-2147483648LL)},
        {"HeadingIndex -1", Record().Int("HeadingIndex", -1), "HeadingIndex",
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff}, int64_t(-1)},
        {"Int 32 looks like a space", Record().Int("Index", 32), "Index", {0x20, 0, 0, 0, 0, 0, 0, 0}, int64_t(32)},
        {"code", Record().Code("RowSelectionType", 1), "RowSelectionType", {1, 0, 0, 0, 0, 0, 0, 0}, int64_t(1)},
        {"byte", Record().Byte("FontUnit", 0), "FontUnit", {0x00}, uint8_t(0)},
        {"FontName Verdana", Record().Str("FontName", "Verdana"), "FontName",
         {0x07, 0, 0, 0, 0x56, 0x65, 0x72, 0x64, 0x61, 0x6e, 0x61}, std::string("Verdana")},
        {"Text in Japanese counts bytes", Record().Str("Text", kDesktopLabel), "Text",
         Concat({0x29, 0, 0, 0}, kDesktopLabel), kDesktopLabel},
        {"empty string", Record().Str("FontName", ""), "FontName", {0, 0, 0, 0}, std::string()},
        {"FontSize 12", Record().Single("FontSize", 12.0f), "FontSize", {0x00, 0x00, 0x40, 0x41}, 12.0f},
        {"FontSize 14", Record().Single("FontSize", 14.0f), "FontSize", {0x00, 0x00, 0x60, 0x41}, 14.0f},
        {"BorderThickness 3", Record().Double("BorderThickness", 3.0), "BorderThickness",
         {0, 0, 0, 0, 0, 0, 0x08, 0x40}, 3.0},
        {"grey 230", Record().Grey("BackgroundColor", 230), "BackgroundColor", {0xe6, 0xe6, 0xe6, 0x00},
         Color{230, 230, 230, 0}},
        {"white", Record().Grey("BackgroundColor", 255), "BackgroundColor", {0xff, 0xff, 0xff, 0x00},
         Color{255, 255, 255, 0}},
        {"black", Record().Colour("BackgroundColor", 0, 0, 0), "BackgroundColor", {0, 0, 0, 0}, Color{0, 0, 0, 0}},
        {"transparency last", Record().Colour("BackgroundColor", 1, 2, 3, 4), "BackgroundColor", {1, 2, 3, 4},
         Color{1, 2, 3, 4}},
        {"LockLeft true", Record().Bool("LockLeft", true), "LockLeft", {0x01}, true},
        {"Transparent false", Record().Bool("Transparent", false), "Transparent", {0x00}, false},
    };
}

// Builder and decoder are each held against the literal bytes. The probe is fed Entry(), not the
// builder's output, so one and the same mistake in both cannot cancel out.
TEST(RecordLayout, BuilderWritesTheDocumentedBytesAndApplyDecodesThem) {
    for (const LayoutCase& c : LayoutCases()) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Hex(c.record.Bytes()), Hex(Entry(c.name, c.value)));

        Probe p;
        p.SetProperty("FontName", std::string("before")); // the empty string must replace it
        Apply(p, Entry(c.name, c.value));
        EXPECT_TRUE(p.GetProperty(c.name) == c.decoded);
    }
}

// Reads through the typed getters instead of GetProperty. FontSize travels as a four-byte single
// and is compared as a double, which loses nothing for 12.
TEST(RecordLayout, SettersReceiveTheDecodedValues) {
    Probe p;
    Apply(p, Record().Int("Width", 1000).Single("FontSize", 12.0f).Bytes());
    EXPECT_EQ(p.Width(), 1000);
    EXPECT_DOUBLE_EQ(p.FontSize(), 12.0);
}

// ---------------------------------------------------------------- entry boundaries

TEST(RecordEntries, ValueBytesThatLookLikeSpacesOrNamesDoNotSplitEntries) {
    // A string whose content reads like a further entry, and numbers made of 0x20.
    std::string fakeEntry = "Width " + std::string(8, '\x07');
    // Each value must be stepped over by its own length and not by looking for the next space. The
    // text holds "Width " and eight more bytes, so its count is 14 and all 14 belong to Text. The
    // real Width value is eight 0x20 bytes right after the space that ends its name. LockLeft
    // comes last to show that the decoder is still at an entry boundary after all of them.
    Record r = Record()
                   .Int("Index", 32)
                   .Str("FontName", " a b  c ")
                   .Str("Text", fakeEntry)
                   .Colour("BackgroundColor", 0x20, 0x20, 0x20, 0x20)
                   .Int("Width", 0x2020202020202020)
                   .Single("FontSize", 0x20 * 1.0f)
                   .Bool("LockLeft", true);
    Probe p;
    Apply(p, r.Bytes());
    EXPECT_TRUE(p.GetProperty("Index") == Value(int64_t(32)));
    EXPECT_TRUE(p.GetProperty("FontName") == Value(std::string(" a b  c ")));
    EXPECT_TRUE(p.GetProperty("Text") == Value(fakeEntry));
    EXPECT_TRUE(p.GetProperty("BackgroundColor") == Value(Color{0x20, 0x20, 0x20, 0x20}));
    EXPECT_EQ(p.Width(), 0x2020202020202020);
    EXPECT_DOUBLE_EQ(p.FontSize(), 32.0);
    EXPECT_TRUE(p.GetProperty("LockLeft") == Value(true));
}

// A repeated name is no error; entries are applied in order and each overwrites the one before.
TEST(RecordEntries, LaterEntriesOfTheSameNameWin) {
    Probe p;
    Apply(p, Record().Bool("Transparent", true).Bool("Transparent", false).Bytes());
    EXPECT_TRUE(p.GetProperty("Transparent") == Value(false));

    // The empty string counts as a value like any other: it replaces "Verdana" and is not read as
    // "not given".
    Apply(p, Record().Str("FontName", "Verdana").Int("Width", 5).Str("FontName", "").Int("Width", -1).Bytes());
    EXPECT_TRUE(p.GetProperty("FontName") == Value(std::string()));
    EXPECT_EQ(p.Width(), -1);
}

TEST(RecordEntries, EmptyRecordChangesNothing) {
    Probe p;
    // Width gets a value first, so that losing it would show.
    p.SetWidth(7);
    Apply(p, "");
    EXPECT_EQ(p.Width(), 7);
}

// ---------------------------------------------------------------- malformed input

struct MalformedCase {
    const char* label;
    std::string bytes;
    // Only a part of the message is compared, enough to tell which check refused the record.
    const char* messagePart;
};

TEST(RecordMalformed, RaisesUnsupportedFormat) {
    // The counts test the bounds check at both ends. ff ff ff ff claims 4294967295 bytes where
    // three remain; the text starts at offset 9, and 9 plus that count in 32 bits would wrap to 8
    // and look as if it fitted. A count of 4 with three bytes left is the smallest overrun. "Width
    // " ends right after the space, with none of its eight bytes there.
    const MalformedCase cases[] = {
        {"unknown property", Entry("Colour", {1, 2, 3, 4}), "no property Colour"},
        {"name with no space", "Width", "without a value"},
        {"name with no space after a good entry", Record().Bool("LockLeft", true).Bytes() + "Width", "without a value"},
        {"empty name", Entry("", {1}), "without a name"},
        {"boolean 2", Entry("LockLeft", {0x02}), "neither 0 nor 1"},
        {"boolean ff", Entry("Transparent", {0xff}), "neither 0 nor 1"},
        {"string count past the end", Entry("Text", {0xff, 0xff, 0xff, 0xff, 'a', 'b', 'c'}), "cut short"},
        {"string count one over", Entry("Text", {4, 0, 0, 0, 'a', 'b', 'c'}), "cut short"},
        {"integer of 7 bytes", Entry("Width", {1, 2, 3, 4, 5, 6, 7}), "cut short"},
        {"name only, then the space", "Width ", "cut short"},
        {"name of another case", Entry("width", {0, 0, 0, 0, 0, 0, 0, 0}), "no property width"},
    };
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.label);
        Probe p;
        try {
            Apply(p, c.bytes);
            // Without this line a record that is wrongly accepted would pass the test unnoticed,
            // since nothing else in the try block checks anything.
            ADD_FAILURE() << "no error for " << Hex(c.bytes);
        } catch (const tk::UnsupportedFormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.messagePart), std::string::npos) << e.what();
        }
    }
}

// There is no rollback: Width stays at 3 although the record as a whole is refused. Decoding stops
// at the unknown name, so the Index entry behind it, itself valid, never takes effect.
TEST(RecordMalformed, EntriesBeforeTheBadOneAreApplied) {
    Probe p;
    std::string bytes = Record().Int("Width", 3).Bytes() + Entry("Unknown", {0}) + Record().Int("Index", 4).Bytes();
    EXPECT_THROW(Apply(p, bytes), tk::UnsupportedFormatException);
    EXPECT_EQ(p.Width(), 3);
    EXPECT_TRUE(p.GetProperty("Index") == Value(int64_t(0)));
}

// Every prefix of a valid record either ends at an entry boundary and applies
// the entries it holds, or raises, having applied the complete entries before
// the cut. The exact-size buffer catches any read past the end.
TEST(RecordMalformed, EveryPrefixAppliesCompleteEntriesOrRaises) {
    struct Expected {
        const char* name;
        Value value;
        // Length of the record up to and including this entry, so a prefix holds the entry whole
        // when end <= len.
        size_t end;
    };
    Record r;
    std::vector<Expected> entries;
    // The entry has to be written before the size is taken, because end is measured on the growing
    // record. Width takes 6 + 8 bytes and ends at 14; Text takes 5 + 4 + 41 and ends at 64;
    // LockLeft takes 9 + 1 and ends at 74.
    auto add = [&](const char* name, Value v, auto write) {
        write(r);
        entries.push_back({name, std::move(v), r.Bytes().size()});
    };
    // Every name occurs once, so at any cut a property has either its listed value or its earlier
    // one. The mix of kinds lets cuts fall inside names, counts, text and numbers.
    add("Width", int64_t(1000), [](Record& x) { x.Int("Width", 1000); });
    add("Text", kDesktopLabel, [](Record& x) { x.Str("Text", kDesktopLabel); });
    add("LockLeft", true, [](Record& x) { x.Bool("LockLeft", true); });
    add("FontSize", 14.0f, [](Record& x) { x.Single("FontSize", 14.0f); });
    add("BackgroundColor", Color{230, 230, 230, 0}, [](Record& x) { x.Grey("BackgroundColor", 230); });
    add("FontUnit", uint8_t(2), [](Record& x) { x.Byte("FontUnit", 2); });
    add("BorderThickness", 3.0, [](Record& x) { x.Double("BorderThickness", 3.0); });
    add("FontName", std::string(), [](Record& x) { x.Str("FontName", ""); });
    add("RowSelectionType", int64_t(1), [](Record& x) { x.Code("RowSelectionType", 1); });
    add("Index", int64_t(tk::kNoIndex), [](Record& x) { x.Int("Index", tk::kNoIndex); });
    const std::string full = r.Bytes();

    // Supplies the values of a probe that no record has touched, for the entries behind the cut.
    const Probe fresh;
    // Runs from the empty prefix, which is valid, up to and including the full record.
    for (size_t len = 0; len <= full.size(); ++len) {
        SCOPED_TRACE("prefix of " + std::to_string(len) + " bytes");
        bool boundary = len == 0;
        for (auto& e : entries) boundary = boundary || e.end == len;

        Probe p;
        p.SetProperty("FontName", std::string("before"));
        bool raised = false;
        try {
            // substr on a string_view only narrows the view; Apply then copies those len bytes.
            // Without the copy, a read past the cut would land in the rest of full and go unseen.
            Apply(p, std::string_view(full).substr(0, len));
        } catch (const tk::UnsupportedFormatException&) {
            raised = true;
        }
        // Holds in both directions: 13 bytes lack the last byte of Width and raise, 14 end on the
        // boundary and pass, 15 leave a lone "T" and raise again.
        EXPECT_EQ(raised, !boundary);
        for (auto& e : entries) {
            SCOPED_TRACE(e.name);
            // FontName is written as an empty string, so it starts as "before"; otherwise the test
            // could not tell an applied entry from an untouched one.
            Value before = std::string(e.name) == "FontName" ? Value(std::string("before")) : fresh.GetProperty(e.name);
            EXPECT_TRUE(p.GetProperty(e.name) == (e.end <= len ? e.value : before));
        }
    }
}

// Seeded mutations of a valid record: the decoder never crashes and raises
// nothing but UnsupportedFormatException.
TEST(RecordMalformed, MutatedRecordsRaiseOnlyUnsupportedFormat) {
    const std::string base = Record()
                                 .Int("Width", 1000)
                                 .Str("FontName", "Verdana")
                                 .Single("FontSize", 12.0f)
                                 .Bool("Transparent", true)
                                 .Grey("BackgroundColor", 230)
                                 .Str("Text", kDesktopLabel)
                                 .Byte("FontUnit", 0)
                                 .Double("BorderThickness", 3.0)
                                 .Int("Index", tk::kNoIndex)
                                 .Bytes();
    // The fixed seed gives the same mutations on each run with the same standard library, so the
    // number in a failure message can be found again.
    std::mt19937 rng(20240611);
    // Gives an index from 0 to n - 1. For n == 0 it gives 0 instead of letting n - 1 wrap around,
    // so callers that index into m test for an empty string first.
    auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n ? n - 1 : 0)(rng); };
    auto byte = [&] { return char(std::uniform_int_distribution<int>(0, 255)(rng)); };
    int applied = 0, rejected = 0;
    for (int i = 0; i < 5000; ++i) {
        std::string m = base;
        // One to four changes are stacked on a fresh copy of the base.
        for (int k = 1 + int(pick(4)); k > 0; --k) {
            switch (pick(7)) {
            case 0: if (!m.empty()) m[pick(m.size())] = byte(); break;
            case 1: if (!m.empty()) m[pick(m.size())] ^= char(1 << pick(8)); break;
            // The + 1 allows a position just past the last byte, so bytes are appended too.
            case 2: m.insert(m.begin() + long(pick(m.size() + 1)), byte()); break;
            // Removes one to eight bytes; erase stops at the end of the string when fewer remain.
            case 3: if (!m.empty()) m.erase(pick(m.size()), 1 + pick(8)); break;
            // The new size is at most the old one, so this cuts the record short or leaves it
            // alone.
            case 4: m.resize(pick(m.size() + 1)); break;
            case 5: if (!m.empty()) m[pick(m.size())] = ' '; break;
            case 6: { // a whole entry repeated or moved: splice a slice elsewhere
                // from may equal the size, which gives an empty slice; anything larger would make
                // substr throw from the test itself. The slice has at most 23 bytes and is clipped
                // at the end.
                size_t from = pick(m.size() + 1), n = pick(24);
                std::string slice = m.substr(from, n);
                m.insert(pick(m.size() + 1), slice);
                break;
            }
            }
        }
        Probe p;
        try {
            Apply(p, m);
            ++applied;
        } catch (const tk::UnsupportedFormatException&) {
            ++rejected;
        } catch (const std::exception& e) {
            // Any other exception type counts as a failure, with the whole record in hex so that
            // it can be replayed alone. The loop carries on, so one run reports all such
            // mutations.
            ADD_FAILURE() << "mutation " << i << " raised " << e.what() << " for " << Hex(m);
        } catch (...) {
            ADD_FAILURE() << "mutation " << i << " raised a non-standard error for " << Hex(m);
        }
    }
    // Both outcomes occur, so the loop reaches the decoder and not only the name lookup.
    EXPECT_GT(applied, 0);
    EXPECT_GT(rejected, 0);
}

} // namespace
