/*
 * Decodes the bytes of one file into named, typed fields, with a problem noted at its offset
 * wherever the bytes do not fit. DecodeFile takes a FileLayout from LayoutOf, steps through the
 * file in strides of the entry size, and hands each stride to DecodeRecord, which calls
 * DecodeValue for each field element that fits. One DecodedRecord is refilled for record after
 * record and passed to the sink, so its contents last only until the sink returns. Help files take
 * another path, through DecodeHelpFile. NameOf keeps names built at run time alive for the fields
 * that refer to them.
 */
#include "inspect/file_decoder.h"

#include <algorithm>
#include <charconv>
#include <mutex>
#include <optional>
#include <set>

#include "convert/old_amount.h"
#include "core/date5.h"
#include "core/real6.h"
#include "inspect/record_layouts.h"
#include "text/field_values.h"

namespace tb::inspect {

namespace {

// A header field that counts the file's records.
struct CountField {
    std::string_view Name;
    // Used both within the header and within the whole file, which agree because the header is
    // record 0.
    uint16_t Offset;
    int ExtraRecords;  // records the file holds beyond the count
};

// How a file of one kind is made up: an optional header record, spare
// records after it, then entries to the end; or exactly Records records.
struct FileLayout {
    const RecordLayout* Header = nullptr;
    // Counted only when there is a Header. With 3, records 1 to 3 use Spare and entries begin at
    // record 4; a number above 0 needs Spare set, since DecodeFile dereferences it.
    int SpareRecords = 0;
    const RecordLayout* Spare = nullptr;
    // Its Size is the stride for the whole file, so header and spare records are also cut out at
    // this size.
    const RecordLayout* Entry = nullptr;
    // Empty when entries run to the end of the file, however many there are.
    std::optional<int> Records;
    std::optional<CountField> Count;
};

FileLayout LayoutOf(FileKind kind) {
    switch (kind) {
        case FileKind::OldControl:
            return {&OldControlHeaderLayout(), 3,  &OldControlSpareLayout(),
                    &OldAccountLayout(),       {}, CountField{"RecordTotal", 59, 0}};
        case FileKind::Settings:
            return {nullptr, 0, nullptr, &SettingsLayout(), 1, {}};
        case FileKind::Accounts:
            return {nullptr, 0, nullptr, &AccountLayout(), {}, {}};
        case FileKind::OldRegister:
            return {nullptr, 0, nullptr, &OldRegisterLayout(), {}, {}};
        case FileKind::Register:
            return {nullptr, 0, nullptr, &RegisterLayout(), {}, {}};
        case FileKind::Codes:
            return {&OldCodesHeaderLayout(), 0,  nullptr,
                    &OldCodeLayout(),        {}, CountField{"CodesTotal", 0, 0}};
        case FileKind::Category:
            return {nullptr, 0, nullptr, &CategoryLayout(), {}, {}};
        case FileKind::OldSummary:
            return {&OldSummaryHeaderLayout(), 0,  nullptr,
                    &OldSummaryLayout(),       {}, CountField{"OldSummaryCount", 0, 4}};
        case FileKind::Summary:
            return {nullptr, 0, nullptr, &SummaryLayout(), {}, {}};
        case FileKind::SummaryTotals:
            return {nullptr, 0, nullptr, &SummaryLayout(), 3, {}};
        case FileKind::OldBills:
            return {&OldBillsHeaderLayout(), 0,  nullptr,
                    &OldBillLayout(),        {}, CountField{"BillsTotal", 0, 0}};
        case FileKind::Bills:
            return {nullptr, 0, nullptr, &BillLayout(), {}, {}};
        case FileKind::OldPhone1:
            return {&PhoneHeader1Layout(), 0,  nullptr,
                    &PhoneEntry1Layout(),  {}, CountField{"EntryCount", 0, 1}};
        case FileKind::Phone1:
            return {nullptr, 0, nullptr, &PhoneEntry1Layout(), {}, {}};
        case FileKind::OldPhone2:
            return {&PhoneHeader2Layout(), 0, nullptr, &PhoneEntry2Layout(), {}, {}};
        case FileKind::Phone2:
            return {nullptr, 0, nullptr, &PhoneEntry2Layout(), {}, {}};
        case FileKind::OldReminders:
            return {&OldReminderHeaderLayout(), 0, nullptr, &OldReminderLayout(), {}, {}};
        case FileKind::Reminders:
            return {nullptr, 0, nullptr, &ReminderLayout(), {}, {}};
        case FileKind::Config:
            return {nullptr, 0, nullptr, &ConfigLayout(), 1, {}};
        case FileKind::Help:
            break;
    }
    // Help ends up here with a null Entry. DecodeFile and FieldNames both branch off for Help
    // before they ask for a layout, and a new caller must do the same.
    return {};
}

template <typename T>
T ValueAt(std::span<const uint8_t> bytes) {
    // Copying byte by byte avoids a misaligned read, as fields can start at odd offsets. The span
    // must hold at least sizeof(T) bytes, because copy_n checks nothing, so a field's Width has to
    // cover the type its Kind reads.
    T value{};
    std::copy_n(bytes.begin(), sizeof(T), reinterpret_cast<uint8_t*>(&value));
    return value;
}

// The next field of record, its text empty, reusing the storage of the
// record decoded before it.
DecodedField& NextField(DecodedRecord& record, std::size_t& used, std::string_view name,
                        ValueType type) {
    // The vector grows only when this record has more fields than the ones before it. Growth may
    // move the elements, so the returned reference is good only until the next call.
    if (used == record.Fields.size()) record.Fields.emplace_back();
    DecodedField& field = record.Fields[used++];
    field.Name = name;
    field.Type = type;
    field.Integer = 0;
    field.Text.clear();
    return field;
}

void AddInteger(DecodedRecord& record, std::size_t& used, std::string_view name, int64_t value) {
    DecodedField& field = NextField(record, used, name, ValueType::Integer);
    field.Integer = value;
    // The longest int64_t takes 20 characters with its sign, so to_chars cannot run out of room
    // here.
    char digits[24];
    field.Text.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// One value of field at bytes, which start at offset in the file.
void DecodeValue(const FieldSpec& field, std::string_view name, std::span<const uint8_t> bytes,
                 uint64_t offset, DecodedRecord& record, std::size_t& used) {
    switch (field.Kind) {
        case FieldKind::Byte:
            AddInteger(record, used, name, bytes[0]);
            break;
        case FieldKind::Word:
            AddInteger(record, used, name, ValueAt<LeU16>(bytes).Get());
            break;
        case FieldKind::Integer16:
            AddInteger(record, used, name, ValueAt<LeI16>(bytes).Get());
            break;
        case FieldKind::Date:
            text::AppendDateText(NextField(record, used, name, ValueType::Date).Text,
                                 ValueAt<Date5>(bytes));
            break;
        case FieldKind::Real6Value:
            text::AppendReal6Text(NextField(record, used, name, ValueType::Number).Text,
                                  ValueAt<Real6>(bytes));
            break;
        case FieldKind::OldAmountValue: {
            bool invalid = false;
            text::AppendOldAmountText(NextField(record, used, name, ValueType::Number).Text,
                                      ValueAt<OldAmount>(bytes), invalid);
            // The amount is still shown, with 0 in place of the bad digit. The offset given is
            // that of the field's first byte, not of the digit.
            if (invalid) {
                record.Problems.push_back(
                    {offset,
                     std::string(name) + ": a digit half-byte above 9, read as the digit 0"});
            }
            break;
        }
        case FieldKind::Text: {
            // The first byte of the field is the length, the rest are characters. With a Width of
            // 21 the capacity is 20, so a length byte of 25 is reported and 20 characters are
            // read; without the clamp, subspan would reach past the field.
            const std::size_t capacity = field.Width - 1u;
            std::size_t length = bytes[0];
            if (length > capacity) {
                record.Problems.push_back(
                    {offset, std::string(name) + ": length byte " + std::to_string(length) +
                                 " past its field of " + std::to_string(capacity) + " characters"});
                length = capacity;
            }
            text::AppendCp437Text(NextField(record, used, name, ValueType::Text).Text,
                                  bytes.subspan(1, length));
            break;
        }
        case FieldKind::Bytes:
            text::AppendHexText(NextField(record, used, name, ValueType::Bytes).Text, bytes);
            break;
        case FieldKind::Corner:
            // Two bytes are joined by a comma, so 12 and 5 give "12,5".
            NextField(record, used, name, ValueType::Text).Text =
                std::to_string(bytes[0]) + "," + std::to_string(bytes[1]);
            break;
    }
}

std::string RecordsText(int64_t count) {
    return std::to_string(count) + (count == 1 ? " record" : " records");
}

void CheckCount(const CountField& count, std::span<const uint8_t> bytes, uint16_t recordSize,
                DecodedRecord& header) {
    // A file too short to hold the count gives nothing to compare.
    if (bytes.size() < count.Offset + 2u) return;
    const int64_t value = ValueAt<LeI16>(bytes.subspan(count.Offset)).Get();
    const int64_t needed = value + count.ExtraRecords;
    // Division drops a cut last record, and the header and spare records are included in the
    // number held. An OldSummaryCount of 10 needs 10 + 4 = 14 records, so a file of 12 is
    // reported. Records beyond the need are not, and a negative count passes unless the extra
    // records lift it above what is held.
    const int64_t held = static_cast<int64_t>(bytes.size() / recordSize);
    if (needed > held) {
        header.Problems.push_back(
            {count.Offset, std::string(count.Name) + " " + std::to_string(value) + " needs " +
                               RecordsText(needed) + ", the file holds " + std::to_string(held)});
    }
}

}  // namespace

std::string_view NameOf(std::string name) {
    // Files may be decoded side by side.
    static std::mutex guard;
    // Nodes of a set stay put when others are inserted, and nothing is erased here, so a returned
    // view stays valid while the program runs. A vector of strings could move its elements and
    // leave earlier views dangling. A name asked for again gives the view of the first copy.
    static std::set<std::string, std::less<>> names;
    const std::lock_guard lock(guard);
    return *names.insert(std::move(name)).first;
}

bool DecodedFile::HasProblems() const {
    return !Problems.empty() || std::any_of(Records.begin(), Records.end(),
                                            [](const auto& r) { return !r.Problems.empty(); });
}

void DecodeRecord(const RecordLayout& layout, std::span<const uint8_t> bytes, int64_t number,
                  uint64_t offset, DecodedRecord& record) {
    record.Number = number;
    record.Offset = offset;
    record.Layout.assign(layout.Name);
    // Problems must be emptied here because the record still carries those of its previous use;
    // whatever a caller wants to add has to come after this call.
    record.Problems.clear();
    std::size_t used = 0;
    for (const FieldSpec& field : layout.Fields) {
        for (uint16_t e = 0; e < field.Count; ++e) {
            const std::size_t start = field.Offset + std::size_t{e} * field.Width;
            // An element that is not wholly present is left out rather than shown in part. The
            // break ends only this field's elements; later fields are still tried, each against
            // its own offset.
            if (start + field.Width > bytes.size()) break;
            DecodeValue(field, field.Names[e], bytes.subspan(start, field.Width), offset + start,
                        record, used);
        }
    }
    // Drops fields left over from an earlier record that had more of them.
    record.Fields.resize(used);
    if (bytes.size() < layout.Size) {
        record.Problems.push_back({offset, "record " + std::to_string(number) +
                                               " cut: " + std::to_string(bytes.size()) + " of " +
                                               std::to_string(layout.Size) + " bytes"});
    }
}

void DecodeFile(const std::string& name, FileKind kind, std::span<const uint8_t> bytes,
                DecodedFile& file, const RecordSink& sink) {
    file.Name = name;
    file.Kind = std::string(KindInfo(kind).Name);
    file.Description = std::string(KindInfo(kind).Description);
    file.Size = bytes.size();
    if (kind == FileKind::Help) {
        // The help decoder fills Records itself, so it works on a file of its own; the records
        // then go to the sink and only the problems reach the caller's file.
        DecodedFile help;
        DecodeHelpFile(bytes, help);
        file.Problems = std::move(help.Problems);
        for (const DecodedRecord& record : help.Records) sink(record);
        return;
    }
    const FileLayout layout = LayoutOf(kind);
    const uint16_t size = layout.Entry->Size;
    const std::size_t whole = bytes.size() / size;
    // A partial record at the end counts as one more. With a size of 100, a file of 250 bytes has
    // 2 whole records and 3 to decode, the last from 50 bytes, which DecodeRecord reports as cut.
    const std::size_t records = whole + (bytes.size() % size != 0 ? 1 : 0);
    const std::size_t shown =
        layout.Records ? std::min<std::size_t>(records, *layout.Records) : records;
    // Declared outside the loop so that its strings and fields keep their storage. A sink that
    // wants to keep a record must copy it.
    DecodedRecord record;
    for (std::size_t r = 0; r < shown; ++r) {
        const RecordLayout* recordLayout = layout.Entry;
        if (r == 0 && layout.Header) {
            recordLayout = layout.Header;
        } else if (layout.Header && r <= static_cast<std::size_t>(layout.SpareRecords)) {
            recordLayout = layout.Spare;
        }
        const std::size_t offset = r * size;
        const std::size_t length = std::min<std::size_t>(size, bytes.size() - offset);
        DecodeRecord(*recordLayout, bytes.subspan(offset, length), static_cast<int64_t>(r), offset,
                     record);
        // Has to follow DecodeRecord, which clears Problems, and precede the sink, which would
        // otherwise miss the problem.
        if (r == 0 && layout.Count) CheckCount(*layout.Count, bytes, size, record);
        sink(record);
    }
    if (layout.Records) {
        const std::size_t expected = static_cast<std::size_t>(*layout.Records) * size;
        // Bytes past the fixed number of records are not decoded, only counted. With 3 records of
        // 100 bytes, a file of 350 gives "50 bytes past the end of 3 records" at offset 300.
        if (bytes.size() > expected) {
            // The remainder test leaves out a file that ends inside a record, since that record
            // already carries its own problem. An empty file does get here, as 0 records of those
            // expected.
            file.Problems.push_back({expected, std::to_string(bytes.size() - expected) +
                                                   " bytes past the end of " +
                                                   RecordsText(*layout.Records)});
        } else if (whole < static_cast<std::size_t>(*layout.Records) && bytes.size() % size == 0) {
            file.Problems.push_back({bytes.size(), "the file holds " +
                                                       RecordsText(static_cast<int64_t>(whole)) +
                                                       " of " + std::to_string(*layout.Records)});
        }
    }
}

DecodedFile DecodeFile(const std::string& name, FileKind kind, std::span<const uint8_t> bytes) {
    DecodedFile file;
    // The push_back copies each record, as the one passed in is about to be overwritten.
    DecodeFile(name, kind, bytes, file,
               [&file](const DecodedRecord& record) { file.Records.push_back(record); });
    return file;
}

std::vector<std::string> FieldNames(FileKind kind, const DecodedFile& file) {
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name) {
        // A linear search keeps the order of first appearance, which a sorted set would lose.
        if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    };
    // Help field names depend on the contents, such as how many lines the longest page has, so
    // they come from the decoded records; other kinds need only their layouts and leave file
    // unread.
    if (kind == FileKind::Help) {
        for (const DecodedRecord& record : file.Records) {
            for (const DecodedField& field : record.Fields) add(std::string(field.Name));
        }
        return names;
    }
    const FileLayout layout = LayoutOf(kind);
    for (const RecordLayout* recordLayout : {layout.Header, layout.Spare, layout.Entry}) {
        if (recordLayout == nullptr) continue;
        for (const FieldSpec& field : recordLayout->Fields) {
            for (const std::string& element : field.Names) add(element);
        }
    }
    return names;
}

}  // namespace tb::inspect
