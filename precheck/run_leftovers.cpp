/*
 * Compares the counts in the old files' headers with the records and file names present, and
 * collects a sentence for each thing the run would skip, drop or shorten. RunLeftovers builds one
 * Notes over the caller's names and reader and calls its checks in turn; they append to the shared
 * List, so the notes come out in call order. A check whose file is absent or too short for its
 * header adds nothing, which leaves missing files to OptionalFiles. In up mode the checks on files
 * of the fiscal year are left out.
 */
#include "precheck/run_leftovers.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "inspect/file_kinds.h"
#include "layouts/old_bills_layout.h"
#include "layouts/old_codes_layout.h"
#include "layouts/old_control_layout.h"
#include "layouts/old_reminder_layout.h"
#include "layouts/phone_layout.h"
#include "layouts/reminder_record.h"

namespace tb::precheck {

namespace {

// Copies the bytes out instead of casting the pointer, so the buffer needs no particular
// alignment. Record must be trivially copyable and as large as one record on disk, since the
// offset is index times its size.
template <typename Record>
std::optional<Record> RecordAt(const std::vector<uint8_t>& bytes, std::size_t index) {
    // The end of the record is tested, not its start: with records of 100 bytes and a file of 250,
    // index 1 ends at 200 and is read, index 2 would end at 300 and gives nothing.
    if ((index + 1) * sizeof(Record) > bytes.size()) return std::nullopt;
    Record record{};
    std::memcpy(&record, bytes.data() + index * sizeof(Record), sizeof(Record));
    return record;
}

// "record 8 lies", "records 2 to 3 lie".
std::string SpanLies(int64_t first, int64_t last) {
    // Both ends are inclusive.
    return first == last
               ? "record " + std::to_string(first) + " lies"
               : "records " + std::to_string(first) + " to " + std::to_string(last) + " lie";
}

// Records from `from` to the end that the count leaves out.
void PastCount(std::vector<std::string>& notes, const std::string& file, int64_t records,
               int64_t from, const std::string& count, const std::string& what) {
    // Record 0 is the header, so a count of zero or less must not report it as a dropped record.
    if (from < 1) from = 1;
    // With 10 records and from 8, records 8 and 9 are reported; with from 10 the count covers the
    // whole file and there is no note.
    if (from >= records) return;
    notes.push_back(file + ": " + SpanLies(from, records - 1) + " past " + count + ": " + what);
}

// Takes 0 to 999 only: a longer number would make the count of zeros wrap around below zero. 5
// gives "005".
std::string ThreeDigits(int number) {
    std::string text = std::to_string(number);
    return std::string(3 - text.size(), '0') + text;
}

// Lives within one RunLeftovers call: Names and Read are references to the caller's objects. Year
// carries its trailing slash ("1989/"), so it can be put straight before a file name and does not
// match a longer directory name as a prefix.
struct Notes {
    const std::vector<std::string>& Names;
    const std::string Year;
    const DataSetReader& Read;
    std::vector<std::string> List;

    bool Has(const std::string& name) const {
        return std::find(Names.begin(), Names.end(), name) != Names.end();
    }

    void OptionalFiles(bool upMode) {
        if (!Has("TB.PH1")) {
            List.push_back("TB.PH1 is missing: the phone directory is not converted");
        } else if (!Has("TB.PH2")) {
            // Reached only when TB.PH1 is there, so a data set without either file gets one note
            // about the phone directory, not two.
            List.push_back("TB.PH2 is missing: the phone directory is not converted");
        }
        if (!Has("TB.RMD")) List.push_back("TB.RMD is missing: no reminders are converted");
        // A year without a single file gets no note about its summary.
        const bool yearHasFiles = std::any_of(
            Names.begin(), Names.end(), [this](const auto& n) { return n.starts_with(Year); });
        if (!upMode && yearHasFiles && !Has(Year + "SUMMARY.FIL")) {
            List.push_back(Year +
                           "SUMMARY.FIL is missing: every category gets empty figures, "
                           "and the totals are empty");
        }
    }

    // The file numbers of the counted accounts are gathered first, then used twice: to find
    // accounts that share a register, and registers without an account. An account past
    // RecordTotal is not gathered, so its register is also reported as belonging to no account,
    // unless a counted account has the same number.
    void Accounts() {
        const std::string name = Year + "CONTROL.FIL";
        const auto bytes = Read(name);
        if (!bytes) return;
        const auto header = RecordAt<OldControlHeader>(*bytes, 0);
        if (!header || inspect::RecogniseFile(name, *bytes) != inspect::FileKind::OldControl)
            return;
        const int64_t records = static_cast<int64_t>(bytes->size() / OldControlRecordSize);
        const int64_t total = header->RecordTotal.Get();
        // A total below the first account record would otherwise have the records before the
        // accounts reported as dropped accounts.
        PastCount(List, name, records, std::max<int64_t>(total, FirstOldAccount),
                  "RecordTotal " + std::to_string(total), "those accounts are dropped");
        std::map<int, std::vector<int64_t>> byFileNumber;
        // The header's total may exceed what the file holds, so the smaller of the two ends the
        // loop.
        for (int64_t k = FirstOldAccount; k < std::min(total, records); ++k) {
            if (auto account = RecordAt<OldAccountRecord>(*bytes, static_cast<std::size_t>(k))) {
                // Records are visited in rising order, so each list ends with the last account of
                // its number, the one the note below speaks of.
                byFileNumber[account->FileNumber].push_back(k);
            }
        }
        for (const auto& [number, accounts] : byFileNumber) {
            // File number 0 is never reported as shared, however many accounts carry it.
            if (accounts.size() < 2 || number == 0) continue;
            std::string list;
            for (int64_t k : accounts) list += (list.empty() ? "" : ", ") + std::to_string(k);
            List.push_back(name + ": the accounts of records " + list + " share file number " +
                           std::to_string(number) +
                           ": its register is converted once, for the last of them, and only "
                           "that one's record count is refreshed");
        }
        for (const std::string& file : Names) {
            // "ACCOUNT." is 8 characters and its extension 3, hence 11: "1989/ACCOUNT.005" has 5 +
            // 11 = 16, and its digits start at 5 + 8 = 13.
            if (!file.starts_with(Year + "ACCOUNT.") || file.size() != Year.size() + 11) continue;
            const std::string digits = file.substr(Year.size() + 8);
            // Tested before std::stoi, which throws on text that does not start with a number.
            if (!std::all_of(digits.begin(), digits.end(), ::isdigit)) continue;
            const int number = std::stoi(digits);
            // The range is tested first, which keeps the number within what ThreeDigits can take.
            // ACCOUNT.000 and ACCOUNT.256 fail it and are reported whatever the accounts say.
            if (number >= 1 && number <= 255 && ThreeDigits(number) == digits &&
                byFileNumber.contains(number)) {
                continue;
            }
            List.push_back(file +
                           " belongs to no account: it is left as it is, "
                           "in the earlier layout");
        }
    }

    void Categories() {
        const std::string name = Year + "CODES.FIL";
        const auto bytes = Read(name);
        if (!bytes) return;
        const auto header = RecordAt<OldCodesHeader>(*bytes, 0);
        if (!header) return;
        const int64_t records = static_cast<int64_t>(bytes->size() / OldCodeRecordSize);
        const int64_t total = header->CodesTotal.Get();
        // CodesTotal includes the header record: a total of 8 covers records 1 to 7, and the first
        // one past it is record 8.
        PastCount(List, name, records, total, "CodesTotal " + std::to_string(total),
                  "those categories are dropped");
        // Only records within the count are examined by kind, so that a record already noted as
        // past the count is not noted twice.
        for (int64_t k = 1; k < std::min(total, records); ++k) {
            auto code = RecordAt<OldCodeRecord>(*bytes, static_cast<std::size_t>(k));
            if (code && code->Kind != MainKind && code->Kind != SubKind) {
                List.push_back(name + ": record " + std::to_string(k) + " is of kind " +
                               std::to_string(code->Kind) +
                               ", neither a main nor a sub-category: it is dropped, with its "
                               "figures");
            }
        }
    }

    void Bills() {
        const std::string name = Year + "BILLS.FIL";
        const auto bytes = Read(name);
        // A file under this name that is not recognised as the old layout has no BillsTotal to
        // read at this place, so it is passed over.
        if (!bytes || inspect::RecogniseFile(name, *bytes) != inspect::FileKind::OldBills) return;
        const auto header = RecordAt<OldBillsHeader>(*bytes, 0);
        if (!header) return;
        const int64_t total = header->BillsTotal.Get();
        PastCount(List, name, static_cast<int64_t>(bytes->size() / OldBillsRecordSize), total,
                  "BillsTotal " + std::to_string(total), "those bills are dropped");
    }

    // The two files are checked as a pair against the one count in TB.PH1. When either is missing,
    // OptionalFiles has already said that nothing is converted.
    void Phones() {
        const auto first = Read("TB.PH1");
        const auto second = Read("TB.PH2");
        if (!first || !second ||
            inspect::RecogniseFile("TB.PH1", *first) != inspect::FileKind::OldPhone1)
            return;
        const auto header = RecordAt<PhoneHeader1>(*first, 0);
        if (!header) return;
        const int64_t count = header->EntryCount.Get();
        const std::string counted = "EntryCount " + std::to_string(count);
        // EntryCount leaves the header record out, unlike the totals of the other files: a count
        // of 5 covers records 1 to 5, so the first one past it is 6.
        PastCount(List, "TB.PH1", static_cast<int64_t>(first->size() / PhoneRecord1Size), count + 1,
                  counted, "those entries are cut off");
        PastCount(List, "TB.PH2", static_cast<int64_t>(second->size() / PhoneRecord2Size),
                  count + 1, "TB.PH1's " + counted, "those entries are cut off");
    }

    void Reminders() {
        const auto bytes = Read("TB.RMD");
        if (!bytes || inspect::RecogniseFile("TB.RMD", *bytes) != inspect::FileKind::OldReminders)
            return;
        const std::size_t records = bytes->size() / sizeof(OldReminderRecord);
        for (std::size_t k = 1; k < records; ++k) {
            // Used without a test below, because k stays under the number of whole records and
            // RecordAt therefore finds it.
            auto reminder = RecordAt<OldReminderRecord>(*bytes, k);
            const std::size_t length = reminder->Text.Size();
            // Taken from the new record's field, so the note follows the layout if that field
            // changes size.
            const std::size_t kept = decltype(ReminderRecord::Text)::Capacity;
            if (length > kept) {
                List.push_back("TB.RMD: record " + std::to_string(k) + " has a text of " +
                               std::to_string(length) + " characters, of which the first " +
                               std::to_string(kept) + " are kept");
            }
        }
    }
};

}  // namespace

std::vector<std::string> RunLeftovers(const std::vector<std::string>& names,
                                      const std::string& fiscalYear, bool upMode,
                                      const DataSetReader& read) {
    Notes notes{names, fiscalYear + "/", read, {}};
    notes.OptionalFiles(upMode);
    if (!upMode) {
        notes.Accounts();
        notes.Categories();
        notes.Bills();
    }
    notes.Phones();
    notes.Reminders();
    // List is a member, which a plain return would copy; the move hands its strings over.
    return std::move(notes.List);
}

}  // namespace tb::precheck
