// The help file part of the decoder: records 0 and 1 as the topic index,
// then each topic's pages, followed from its first page as the viewer
// pages through them.
#include <algorithm>
#include <map>
#include <vector>

#include "inspect/file_decoder.h"
#include "layouts/help_file_layout.h"
#include "text/field_values.h"

namespace tb::inspect {

namespace {

// Indexed by the colour byte itself, so there must be an entry for each value up to
// HelpColourSwitches. Entry 0 only fills the place, since a zero byte is handled as a character.
constexpr std::string_view ColourMarks[] = {"", "{1}", "{2}", "{3}"};

// Holds what the walks through the topics share: Reached tells which records are accounted for,
// and Pages, keyed by first record, both stops a page being read twice and puts the results in
// record order.
struct HelpReader {
    std::span<const uint8_t> Bytes;
    // Whole records only; a cut one at the end is not counted.
    int64_t Records = 0;
    std::vector<bool> Reached;  // per record: part of the index or a page
    std::map<int64_t, DecodedRecord> Pages;

    // The page whose first record is first; returns the record where the
    // topic's next page starts, or nothing when the walk ends here.
    std::optional<int64_t> ReadPage(int topic, int pageNumber, int64_t first) {
        // The caller must pass a first below Records, so that the three bytes of the page header
        // exist, and one not yet in Pages, since emplace keeps an existing entry.
        DecodedRecord page;
        page.Number = first;
        page.Offset = static_cast<uint64_t>(first) * HelpRecordSize;
        page.Layout = "HelpPage";
        const std::size_t start = page.Offset;
        const uint16_t length = static_cast<uint16_t>(Bytes[start] | Bytes[start + 1] << 8);
        const uint8_t last = Bytes[start + 2];
        page.Fields.push_back({"Topic", ValueType::Integer, std::to_string(topic), topic});
        page.Fields.push_back({"Page", ValueType::Integer, std::to_string(pageNumber), pageNumber});
        page.Fields.push_back({"Length", ValueType::Integer, std::to_string(length), length});
        page.Fields.push_back({"LastPage", ValueType::Integer, std::to_string(last), last});

        // The text bytes: 61 in the first record, 64 in each following one.
        std::size_t textStart = start + 3;
        const std::size_t textEnd = textStart + length;
        // A length running past the end is reported, and the text is then clamped to the bytes
        // there are.
        if (textEnd > Bytes.size()) {
            page.Problems.push_back({page.Offset, "page text of " + std::to_string(length) +
                                                      " bytes runs past the end of the file"});
        }
        std::span<const uint8_t> text =
            Bytes.subspan(textStart, std::min(textEnd, Bytes.size()) - textStart);
        std::vector<std::string> lines(1);
        // Counted apart from the string's size, because colour marks add text but no width, and
        // one character may become several UTF-8 bytes.
        std::size_t width = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const uint8_t c = text[i];
            if (c == HelpLineEnd) {
                if (width > HelpLineWidth) {
                    page.Problems.push_back({textStart + i, "line " + std::to_string(lines.size()) +
                                                                " of " + std::to_string(width) +
                                                                " characters, more than 58"});
                }
                lines.emplace_back();
                width = 0;
            } else if (c >= 1 && c <= HelpColourSwitches) {
                lines.back() += ColourMarks[c];
            } else {
                const uint8_t one[] = {c};
                lines.back() += text::Cp437Text(one);
                ++width;
            }
        }
        // Each line end opens a new element, so two terminated lines leave three, the last one
        // empty and removed. Empty text also takes the else branch, which removes the sole
        // starting element and gives a page without lines.
        if (!text.empty() && text.back() != HelpLineEnd) {
            page.Problems.push_back(
                {textStart + text.size() - 1, "the page text does not end with a line end (255)"});
        } else {
            lines.pop_back();  // nothing follows the last terminator
        }
        // Only reported; the lines beyond the limit are still kept as fields.
        if (lines.size() > HelpPageLines) {
            page.Problems.push_back({page.Offset, std::to_string(lines.size()) +
                                                      " lines, more than a page shows (11)"});
        }
        for (std::size_t l = 0; l < lines.size(); ++l) {
            page.Fields.push_back(
                {NameOf("Line" + std::to_string(l + 1)), ValueType::Text, std::move(lines[l]), 0});
        }
        // The page's last record: where its length'th text byte lies.
        const std::size_t lastByte = 3 + (length == 0 ? 0 : length - 1u);
        const int64_t lastRecord = first + static_cast<int64_t>(lastByte / HelpRecordSize);
        MarkReached(first, std::min(lastRecord, Records - 1));
        Pages.emplace(first, std::move(page));
        // A topic ends at a page whose last-page byte is not zero, or where no whole record
        // follows. Otherwise the result is greater than first, so a walk always moves forward.
        if (last != 0 || lastRecord + 1 >= Records) return std::nullopt;
        return lastRecord + 1;
    }

    void MarkReached(int64_t from, int64_t to) {
        // The bound on Records matters for a cut index record: a file of 100 bytes has one whole
        // record, and marking record 1 would write past the end of Reached.
        for (int64_t r = from; r <= to && r < Records; ++r)
            Reached[static_cast<std::size_t>(r)] = true;
    }
};

}  // namespace

void DecodeHelpFile(std::span<const uint8_t> bytes, DecodedFile& file) {
    HelpReader reader{bytes, static_cast<int64_t>(bytes.size() / HelpRecordSize), {}, {}};
    reader.Reached.assign(static_cast<std::size_t>(reader.Records), false);
    if (bytes.size() % HelpRecordSize != 0) {
        const std::size_t cut = bytes.size() - bytes.size() % HelpRecordSize;
        file.Problems.push_back(
            {cut, "last record cut: " + std::to_string(bytes.size() - cut) + " of 64 bytes"});
    }
    std::vector<uint16_t> firstPages;
    for (int r = 0; r < HelpIndexRecords; ++r) {
        const std::size_t offset = std::size_t{static_cast<unsigned>(r)} * HelpRecordSize;
        if (offset >= bytes.size()) {
            // Named where the file ends.
            file.Problems.push_back(
                {bytes.size(), "topic index record " + std::to_string(r) + " missing"});
            break;
        }
        DecodedRecord index;
        index.Number = r;
        index.Offset = offset;
        index.Layout = "HelpIndexRecord";
        for (int t = 0; t < HelpTopicsPerRecord; ++t) {
            const std::size_t at = offset + 2u * static_cast<unsigned>(t);
            if (at + 2 > bytes.size()) break;  // the cut is the file's problem
            const uint16_t entry = static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8);
            // Topics are numbered from 1 and run on across the index records, so the second record
            // begins with HelpTopicsPerRecord + 1.
            const int topic = r * HelpTopicsPerRecord + t + 1;
            index.Fields.push_back({NameOf("Topic" + std::to_string(topic)), ValueType::Integer,
                                    std::to_string(entry), entry});
            // Entries stop only where the file ends, so position t here belongs to topic t + 1.
            firstPages.push_back(entry);
        }
        reader.MarkReached(r, r);
        file.Records.push_back(std::move(index));
    }
    for (std::size_t t = 0; t < firstPages.size(); ++t) {
        std::optional<int64_t> next = firstPages[t];
        // Records 0 and 1 are the index itself, so no page can start there.
        if (*next <= 1 || *next >= reader.Records) continue;  // the topic has no help
        // A page already read ends the walk. If topics 3 and 7 both start at record 12, its pages
        // are listed once, under topic 3.
        for (int page = 1; next && !reader.Pages.contains(*next); ++page) {
            next = reader.ReadPage(static_cast<int>(t + 1), page, *next);
        }
    }
    // Static: decoded fields name their fields through the layout.
    static const RecordLayout UnreachedLayout = UnusedRecordLayout("HelpUnreached", HelpRecordSize);
    // Every page's first record is marked as reached, so an unreached r has no entry in Pages and
    // indexing creates an empty one for DecodeRecord to fill.
    for (int64_t r = HelpIndexRecords; r < reader.Records; ++r) {
        if (reader.Reached[static_cast<std::size_t>(r)]) continue;
        const std::size_t offset = static_cast<std::size_t>(r) * HelpRecordSize;
        DecodeRecord(UnreachedLayout, bytes.subspan(offset, HelpRecordSize), r, offset,
                     reader.Pages[r]);
    }
    // The map runs in ascending order, which puts pages and unreached records in record order
    // after the index. The records are moved out, so Pages is not to be read afterwards.
    for (auto& [number, record] : reader.Pages) file.Records.push_back(std::move(record));
}

}  // namespace tb::inspect
