/*
 * Works out which layout a file has, starting from its base name in upper case. A name that
 * belongs to one layout settles the kind without a look at the bytes; a name used by both versions
 * goes to a helper that weighs size and contents. Most helpers score both layouts with LayoutScore
 * and hand the comparison to Older, where the earlier kind needs strictly more, so a tie goes to
 * version 3. The table of kinds is a separate lookup, and its rows must stay in the order of the
 * FileKind enumerators.
 */
#include "inspect/file_kinds.h"

#include <algorithm>
#include <cctype>

#include "inspect/record_layouts.h"
#include "layouts/old_bills_layout.h"
#include "layouts/old_codes_layout.h"
#include "layouts/old_control_layout.h"
#include "layouts/phone_layout.h"
#include "layouts/settings_record.h"

namespace tb::inspect {

namespace {

// The records looked at to tell two layouts of one name apart.
constexpr std::size_t SampledRecords = 64;

// Both separators are cut at, so a DOS path and a Unix path give the same name. The cast to
// unsigned char is needed because toupper is undefined for negative values other than EOF, which a
// char above 127 may be.
std::string UpperBaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
    std::string name(path);
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return name;
}

// ACCOUNT. and three digits make the 11 characters, so ACCOUNT.007 passes and ACCOUNT.01 does not.
// The size is tested before begin() + 8 is formed.
bool IsRegisterName(const std::string& name) {
    return name.size() == 11 && name.starts_with("ACCOUNT.") &&
           std::all_of(name.begin() + 8, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tests each of the field's Count elements and gives false at the first that could not be a value
// of its kind. The field must lie wholly inside bytes, since subspan does not check its range.
bool PlausibleField(const FieldSpec& field, std::span<const uint8_t> bytes) {
    for (uint16_t e = 0; e < field.Count; ++e) {
        std::span<const uint8_t> value = bytes.subspan(field.Offset + e * field.Width, field.Width);
        switch (field.Kind) {
            case FieldKind::Text:
                // The first byte is the text's length, so it can be at most one less than the
                // width.
                if (value[0] > field.Width - 1) return false;
                break;
            case FieldKind::Date: {
                // An all-zero date passes as an empty one. Otherwise byte 2 is the month, byte 3
                // the day and byte 4 the day of the week from 0 to 6; the year is not tested.
                const bool zero =
                    std::all_of(value.begin(), value.end(), [](uint8_t b) { return b == 0; });
                if (!zero && (value[2] < 1 || value[2] > 12 || value[3] < 1 || value[3] > 31 ||
                              value[4] > 6)) {
                    return false;
                }
                break;
            }
            case FieldKind::OldAmountValue:
                // A first byte of 0 means a zero amount, and the rest is then not looked at.
                if (value[0] == 0) break;
                if ((value[0] & 0x7F) < 40 || (value[0] & 0x7F) > 90) return false;
                // Each further byte holds two decimal digits, one in each half: 0x47 passes, 0x4A
                // does not.
                for (std::size_t i = 1; i < value.size(); ++i) {
                    if ((value[i] >> 4) > 9 || (value[i] & 0x0F) > 9) return false;
                }
                break;
            case FieldKind::Real6Value:
                // Amounts of a home's books: between 1E-12 and 1E15.
                if (value[0] != 0 && (value[0] < 129 - 40 || value[0] > 129 + 50)) return false;
                break;
            default:
                break;
        }
    }
    return true;
}

// The share of the sampled records from record first on whose fields all
// look like the layout's, plus 1 when the size is whole records.
double LayoutScore(const RecordLayout& layout, std::span<const uint8_t> bytes, std::size_t first) {
    // Rounds down, so a cut last record is not sampled, though it costs the point for whole
    // records. The result runs from 0 to 2. An empty file scores 1 under either layout, because no
    // record is looked at and 0 is a multiple of both sizes.
    const std::size_t records = bytes.size() / layout.Size;
    double score = bytes.size() % layout.Size == 0 ? 1.0 : 0.0;
    std::size_t looked = 0;
    std::size_t plausible = 0;
    for (std::size_t r = first; r < records && looked < SampledRecords; ++r, ++looked) {
        std::span<const uint8_t> record = bytes.subspan(r * layout.Size, layout.Size);
        if (std::all_of(layout.Fields.begin(), layout.Fields.end(),
                        [&](const FieldSpec& f) { return PlausibleField(f, record); })) {
            ++plausible;
        }
    }
    if (looked > 0) score += static_cast<double>(plausible) / static_cast<double>(looked);
    return score;
}

int16_t Int16At(std::span<const uint8_t> bytes, std::size_t offset) {
    // A file too short for the number gives -1, which CountBonus treats as no count.
    if (bytes.size() < offset + 2) return -1;
    return static_cast<int16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// A header count that matches the file's records makes the earlier layout
// likelier.
double CountBonus(std::span<const uint8_t> bytes, std::size_t recordSize, int16_t count,
                  int extraRecords) {
    // With 240-byte summaries and 4 extra records, a count of 2 earns the point in a file of (2 +
    // 4) * 240 = 1440 bytes. A negative count is turned away before the cast to an unsigned type
    // could make it huge.
    return count >= 0 && static_cast<std::size_t>(count + extraRecords) * recordSize == bytes.size()
               ? 1.0
               : 0.0;
}

FileKind Older(bool older, FileKind old, FileKind current) {
    return older ? old : current;
}

FileKind ControlKind(std::span<const uint8_t> bytes) {
    // Size alone decides here, so an empty or short control file is taken for Settings.
    return Older(bytes.size() >= OldControlRecordSize && bytes.size() != SettingsRecordSize,
                 FileKind::OldControl, FileKind::Settings);
}

FileKind RegisterKind(std::span<const uint8_t> bytes) {
    // Size cannot always decide: 3705 bytes are 57 earlier entries or 65 new ones. Then both
    // layouts get the point for whole records and the fields settle it. Neither register has a
    // header, so both are sampled from record 0.
    return Older(
        LayoutScore(OldRegisterLayout(), bytes, 0) > LayoutScore(RegisterLayout(), bytes, 0),
        FileKind::OldRegister, FileKind::Register);
}

FileKind SummaryKind(std::span<const uint8_t> bytes) {
    // Record 0 of the earlier file is a header that starts with the count, so its entries are
    // sampled from record 1. The version-3 file is sampled from its first record.
    const double old = LayoutScore(OldSummaryLayout(), bytes, 1) +
                       CountBonus(bytes, OldSummaryRecordSize, Int16At(bytes, 0), 4);
    return Older(old > LayoutScore(SummaryLayout(), bytes, 0), FileKind::OldSummary,
                 FileKind::Summary);
}

FileKind BillsKind(std::span<const uint8_t> bytes) {
    const double old = LayoutScore(OldBillLayout(), bytes, 1) +
                       CountBonus(bytes, OldBillsRecordSize, Int16At(bytes, 0), 0);
    return Older(old > LayoutScore(BillLayout(), bytes, 0), FileKind::OldBills, FileKind::Bills);
}

FileKind RemindersKind(std::span<const uint8_t> bytes) {
    // Record 0 is left out for the earlier layout, and no header count is weighed.
    return Older(
        LayoutScore(OldReminderLayout(), bytes, 1) > LayoutScore(ReminderLayout(), bytes, 0),
        FileKind::OldReminders, FileKind::Reminders);
}

// The earlier header holds a print mode of 1 to 3 and a format of 0 to 3
// where an entry holds its text.
bool HasPhoneHeader1(std::span<const uint8_t> bytes) {
    // The size test comes first because bytes 2 and 3 are read directly.
    return bytes.size() >= PhoneRecord1Size && Int16At(bytes, 0) >= 0 && bytes[2] >= 1 &&
           bytes[2] <= 3 && bytes[3] <= 3;
}

// TB.PH2 has the version of the TB.PH1 beside it; alone, a first record of
// three label texts and zeros after them is taken for the earlier header.
FileKind Phone2Kind(std::span<const uint8_t> bytes, const SiblingReader& sibling) {
    // An empty std::function throws when called, so it is tested first. A reader that finds no
    // TB.PH1 falls through to the test of this file's own bytes.
    if (sibling) {
        if (auto phone1 = sibling("TB.PH1")) {
            return Older(HasPhoneHeader1(*phone1), FileKind::OldPhone2, FileKind::Phone2);
        }
    }
    if (bytes.size() < PhoneRecord2Size) return FileKind::Phone2;
    // The three texts start at 0, 32 and 64, each with a length of at most 31. An all-zero record
    // passes too, so a file that starts with one counts as earlier when it stands alone.
    bool header = bytes[0] <= 31 && bytes[32] <= 31 && bytes[64] <= 31;
    for (std::size_t i = 96; i < PhoneRecord2Size && header; ++i) header = bytes[i] == 0;
    return Older(header, FileKind::OldPhone2, FileKind::Phone2);
}

}  // namespace

// KindInfo uses the enumerator's value as an index into this table, so a new kind goes in at the
// same place here and in the enum. The table is built on the first call and lives until the
// program ends, so references to its rows stay valid.
const std::vector<FileKindInfo>& FileKinds() {
    static const std::vector<FileKindInfo> kinds = {
        {FileKind::OldControl, "old-control", "earlier control file, 65-byte records"},
        {FileKind::Settings, "control", "version-3 control file, one 46-byte settings record"},
        {FileKind::Accounts, "accounts", "version-3 account list, 60-byte records"},
        {FileKind::OldRegister, "old-register", "earlier account register, 65-byte records"},
        {FileKind::Register, "register", "version-3 account register, 57-byte records"},
        {FileKind::Codes, "codes", "earlier category list, 26-byte records"},
        {FileKind::Category, "category", "version-3 category list, 32-byte records"},
        {FileKind::OldSummary, "old-summary", "earlier category summaries, 240-byte records"},
        {FileKind::Summary, "summary", "version-3 category summaries, 144-byte records"},
        {FileKind::SummaryTotals, "summary-totals",
         "version-3 summary totals, three 144-byte records"},
        {FileKind::OldBills, "old-bills", "earlier bills, 55-byte records"},
        {FileKind::Bills, "bills", "version-3 bills, 47-byte records"},
        {FileKind::OldPhone1, "old-phone1", "earlier phone directory, first file, 32-byte records"},
        {FileKind::Phone1, "phone1", "version-3 phone directory, first file, 32-byte records"},
        {FileKind::OldPhone2, "old-phone2",
         "earlier phone directory, second file, 256-byte records"},
        {FileKind::Phone2, "phone2", "version-3 phone directory, second file, 256-byte records"},
        {FileKind::OldReminders, "old-reminders", "earlier reminders, 68-byte records"},
        {FileKind::Reminders, "reminders", "version-3 reminders, 64-byte records"},
        {FileKind::Config, "config", "configuration, one 322-byte record"},
        {FileKind::Help, "help", "help file, 64-byte records with a topic index"},
    };
    return kinds;
}

// There is no range check: kind must be one of the enumerators.
const FileKindInfo& KindInfo(FileKind kind) {
    return FileKinds()[static_cast<std::size_t>(kind)];
}

// The match is exact, case included.
std::optional<FileKind> KindNamed(std::string_view name) {
    for (const FileKindInfo& info : FileKinds()) {
        if (info.Name == name) return info.Kind;
    }
    return std::nullopt;
}

// bytes may be empty, since the helpers check sizes before they read. The sibling reader matters
// for TB.PH2 alone.
std::optional<FileKind> RecogniseFile(std::string_view path, std::span<const uint8_t> bytes,
                                      const SiblingReader& sibling) {
    const std::string name = UpperBaseName(path);
    if (name == "CONTROL.FIL") return ControlKind(bytes);
    if (name == "ACCOUNTS.FIL") return FileKind::Accounts;
    if (IsRegisterName(name)) return RegisterKind(bytes);
    if (name == "TEMP.ACC") return FileKind::Register;
    if (name == "CODES.FIL") return FileKind::Codes;
    if (name == "CATEGORY.FIL") return FileKind::Category;
    if (name == "SUMMARY.FIL") return SummaryKind(bytes);
    if (name == "TEMP.SUM") return FileKind::Summary;
    if (name == "SUMMARY.TOT") return FileKind::SummaryTotals;
    if (name == "BILLS.FIL") return BillsKind(bytes);
    if (name == "BILL.NEW") return FileKind::Bills;
    if (name == "TB.PH1")
        return Older(HasPhoneHeader1(bytes), FileKind::OldPhone1, FileKind::Phone1);
    if (name == "TB.PH2") return Phone2Kind(bytes, sibling);
    if (name == "TB.RMD") return RemindersKind(bytes);
    if (name == "TEMP.RMD") return FileKind::Reminders;
    if (name == "TB.CFG") return FileKind::Config;
    if (name.ends_with(".HLP")) return FileKind::Help;
    return std::nullopt;
}

}  // namespace tb::inspect
