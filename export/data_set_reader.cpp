/*
 * Turns the files of fiscal-year directories into ExportYear values, with both record layouts
 * ending in the same accounts, categories and entries. ReadDataSet picks the year directories and
 * gives ReadFiscalYear a function that fetches a file by name; that one tells the version from
 * Control.Fil, reads accounts and categories, drops accounts that share a register, and then reads
 * the registers on several threads. A missing account list ends the reading with an error, while
 * lesser defects become notes that begin with the year.
 */
#include "export/data_set_reader.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <span>

#include "convert/old_amount.h"
#include "export/ordered_pieces.h"
#include "layouts/account_record.h"
#include "layouts/category_record.h"
#include "layouts/old_codes_layout.h"
#include "layouts/old_control_layout.h"
#include "layouts/old_register_layout.h"
#include "layouts/register_record.h"
#include "layouts/settings_record.h"
#include "platform/host_file.h"
#include "text/field_values.h"

namespace tb::exports {

namespace {

namespace fs = std::filesystem;

// Counts whole records only, as the division drops a cut one: 200 bytes of 65-byte records give 3,
// with 5 bytes left over.
template <typename Record>
std::size_t RecordsIn(const std::vector<uint8_t>& bytes) {
    return bytes.size() / sizeof(Record);
}

// Copies the record out, since a position in a byte vector need not be aligned for Record. The
// index must be below RecordsIn<Record>(bytes).
template <typename Record>
Record RecordAt(const std::vector<uint8_t>& bytes, std::size_t index) {
    Record record;
    std::memcpy(&record, bytes.data() + index * sizeof(Record), sizeof(Record));
    return record;
}

template <std::size_t N>
std::string TextOf(const CountedString<N>& text) {
    const std::string_view chars = text.View();
    return text::Cp437Text(std::span(reinterpret_cast<const uint8_t*>(chars.data()), chars.size()));
}

// The number is padded to three digits, 7 giving "Account.007"; a uint8_t never needs more, so the
// name fits the buffer.
std::string RegisterName(uint8_t fileNumber) {
    char name[16];
    std::snprintf(name, sizeof name, "Account.%03u", fileNumber);
    return name;
}

template <typename Record>
void NoteCutRecord(const std::vector<uint8_t>& bytes, const std::string& file,
                   std::vector<std::string>& notes) {
    if (bytes.size() % sizeof(Record) != 0) {
        notes.push_back(file + " ends in a record cut short (" + std::to_string(bytes.size()) +
                        " bytes), which is left out");
    }
}

ExportAccount AccountOf(const AccountRecord& record) {
    return {TextOf(record.Name),
            TextOf(record.Number),
            record.FileNumber,
            record.AccountType,
            record.Balance,
            RegisterName(record.FileNumber),
            {}};
}

// The older amounts become Real6 here, so that later code handles one amount type. The entries
// start empty and are filled by ReadRegister.
ExportAccount AccountOf(const OldAccountRecord& record) {
    return {TextOf(record.Name),
            TextOf(record.Number),
            record.FileNumber,
            record.AccountType,
            OldAmountToReal6(record.Balance),
            RegisterName(record.FileNumber),
            {}};
}

// The earlier account list: Control.Fil records 4 to RecordTotal - 1.
void ReadOldAccounts(const std::vector<uint8_t>& control, std::vector<ExportAccount>& accounts,
                     std::vector<std::string>& notes) {
    const auto header = RecordAt<OldControlHeader>(control, 0);
    const std::size_t held = RecordsIn<OldAccountRecord>(control);
    const int32_t total = header.RecordTotal.Get();
    // The comparison comes before the cast, so a negative total gives an empty range and not a
    // huge size_t. A RecordTotal of 7 reads records 4, 5 and 6.
    std::size_t end = total > FirstOldAccount ? static_cast<std::size_t>(total) : 0;
    if (end > held) {
        notes.push_back("Control.Fil: RecordTotal " + std::to_string(total) +
                        " counts more records than the file holds (" + std::to_string(held) + ")");
        end = held;
    }
    for (std::size_t k = FirstOldAccount; k < end; ++k)
        accounts.push_back(AccountOf(RecordAt<OldAccountRecord>(control, k)));
}

void ReadAccounts(const std::vector<uint8_t>& list, std::vector<ExportAccount>& accounts,
                  std::vector<std::string>& notes) {
    NoteCutRecord<AccountRecord>(list, "Accounts.Fil", notes);
    for (std::size_t k = 0; k < RecordsIn<AccountRecord>(list); ++k)
        accounts.push_back(AccountOf(RecordAt<AccountRecord>(list, k)));
}

// Two records of one file number share a register; the later one is the
// account, as in the suite's account index.
void DropSharedFileNumbers(std::vector<ExportAccount>& accounts, std::vector<std::string>& notes) {
    std::vector<ExportAccount> kept;
    for (std::size_t k = 0; k < accounts.size(); ++k) {
        // Looks only at accounts after k, so the last of a group stays: file numbers 3, 5, 3 keep
        // the second and third accounts. Moving accounts[k] away below is harmless for the same
        // reason, as later rounds do not look back.
        const bool later = std::any_of(
            accounts.begin() + static_cast<std::ptrdiff_t>(k) + 1, accounts.end(),
            [&](const ExportAccount& other) { return other.FileNumber == accounts[k].FileNumber; });
        if (later) {
            notes.push_back("account \"" + accounts[k].Name + "\" shares file number " +
                            std::to_string(accounts[k].FileNumber) +
                            " with a later account and is left out");
        } else {
            kept.push_back(std::move(accounts[k]));
        }
    }
    accounts = std::move(kept);
}

// The earlier category list grouped as the upgrade groups it: each main
// category, then the sub-categories of its code that follow it, as many
// as it declares.
void ReadOldCategories(const std::vector<uint8_t>& codes, std::vector<ExportCategory>& categories,
                       std::vector<std::string>& notes) {
    if (codes.size() < sizeof(OldCodesHeader)) return;
    const int32_t total = RecordAt<OldCodesHeader>(codes, 0).CodesTotal.Get();
    const std::size_t held = RecordsIn<OldCodeRecord>(codes);
    // Record 0 is the header, so an end of 1 means no codes; a zero or negative total comes to
    // that.
    std::size_t end = total > 1 ? static_cast<std::size_t>(total) : 1;
    if (end > held) {
        notes.push_back("Codes.fil: CodesTotal " + std::to_string(total) +
                        " counts more records than the file holds (" + std::to_string(held) + ")");
        end = held;
    }
    for (std::size_t i = 1; i < end; ++i) {
        const auto main = RecordAt<OldCodeRecord>(codes, i);
        if (main.Kind != MainKind) continue;
        // An index and not a reference, because the push_back calls below can reallocate the
        // vector.
        const std::size_t mainIndex = categories.size();
        categories.push_back({0, main.Code, 0, TextOf(main.Name)});
        // Byte24 of a main record is the number of sub-categories it declares. SubCount instead
        // counts those found: with 3 declared and 2 present it ends at 2.
        int remaining = main.Byte24;
        for (std::size_t j = i + 1; remaining > 0 && j < end; ++j) {
            const auto sub = RecordAt<OldCodeRecord>(codes, j);
            // Records of other codes are passed over without ending the search, so sub-categories
            // need not directly follow their main category.
            if (sub.Kind != SubKind || sub.Code != main.Code) continue;
            categories.push_back({sub.Byte23, main.Code, sub.Byte25, TextOf(sub.Name)});
            ++categories[mainIndex].SubCount;
            --remaining;
        }
    }
}

void ReadCategories(const std::vector<uint8_t>& list, std::vector<ExportCategory>& categories,
                    std::vector<std::string>& notes) {
    NoteCutRecord<CategoryRecord>(list, "Category.Fil", notes);
    for (std::size_t k = 0; k < RecordsIn<CategoryRecord>(list); ++k) {
        const auto record = RecordAt<CategoryRecord>(list, k);
        categories.push_back(
            {record.SubNumber, record.MainCode, record.SubCount, TextOf(record.Name)});
    }
}

ExportEntry EntryOf(const RegisterRecord& record) {
    return {record.Date,    record.CategoryCode,        record.CategorySub, record.Amount,
            record.Balance, TextOf(record.Description), record.Byte55,      record.Byte56};
}

// ReadRegister picks between the two EntryOf overloads by its Record type; this one also converts
// both amounts to Real6.
ExportEntry EntryOf(const OldRegisterRecord& record) {
    return {record.Date,
            record.CategoryCode,
            record.CategorySub,
            OldAmountToReal6(record.Amount),
            OldAmountToReal6(record.Balance),
            TextOf(record.Description),
            record.Byte63,
            record.Byte64};
}

template <typename Record>
void ReadRegister(const std::vector<uint8_t>& bytes, ExportAccount& account,
                  std::vector<std::string>& notes) {
    NoteCutRecord<Record>(bytes, account.RegisterName, notes);
    const std::size_t count = RecordsIn<Record>(bytes);
    account.Entries.reserve(count);
    for (std::size_t k = 0; k < count; ++k)
        account.Entries.push_back(EntryOf(RecordAt<Record>(bytes, k)));
}

bool IsYearName(const std::string& name) {
    return name.size() == 4 &&
           std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string Upper(std::string_view name) {
    std::string upper(name);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a plain char above 127 can have.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

// The files of a host directory by their names in upper case.
YearFiles HostYearFiles(const fs::path& dir) {
    // The returned function is copyable and outlives this call, so its copies share the map
    // through the pointer. The map is not changed after the loop, which lets several threads
    // search it at once.
    auto names = std::make_shared<std::map<std::string, fs::path>>();
    std::error_code code;
    for (const auto& entry : fs::directory_iterator(dir, code)) {
        if (entry.is_regular_file(code))
            (*names)[Upper(entry.path().filename().string())] = entry.path();
    }
    return [names](std::string_view name, std::vector<uint8_t>& bytes) {
        const auto found = names->find(Upper(name));
        // The reason is dropped: a file that is absent and one that cannot be read both give
        // false.
        std::string reason;
        return found != names->end() &&
               platform::ReadHostFile(found->second.string(), bytes, reason);
    };
}

}  // namespace

// Clears result first and fills it as it goes, so after a false return it may hold part of a year.
// Notes are collected in yearNotes and reach the caller only when the year succeeds.
bool ReadFiscalYear(int year, const YearFiles& files, ExportYear& result,
                    std::vector<std::string>& notes, std::string& error, unsigned threads) {
    result = {};
    result.Year = year;
    const std::string prefix = std::to_string(year) + ": ";
    std::vector<std::string> yearNotes;
    std::vector<uint8_t> bytes;
    if (!files("Control.Fil", bytes)) {
        error = prefix + "no Control.Fil";
        return false;
    }
    // Judged by size alone: 46 bytes are version 3, while 195 bytes, three 65-byte records, are
    // the earlier version. This also ensures that ReadOldAccounts finds a whole record 0.
    result.Earlier = bytes.size() >= OldControlRecordSize && bytes.size() != SettingsRecordSize;
    if (result.Earlier) {
        ReadOldAccounts(bytes, result.Accounts, yearNotes);
        if (files("Codes.fil", bytes)) {
            ReadOldCategories(bytes, result.Categories, yearNotes);
        } else {
            yearNotes.push_back("no Codes.fil: every entry goes to Uncategorised");
        }
    } else {
        if (!files("Accounts.Fil", bytes)) {
            error = prefix + "no Accounts.Fil beside a version-3 Control.Fil";
            return false;
        }
        ReadAccounts(bytes, result.Accounts, yearNotes);
        // Only the category names depend on this file, so its absence is a note and not an error.
        if (files("Category.Fil", bytes)) {
            ReadCategories(bytes, result.Categories, yearNotes);
        } else {
            yearNotes.push_back("no Category.Fil: every entry goes to Uncategorised");
        }
    }
    // Has to come before the registers are read: it changes the number and positions of the
    // accounts, and registerNotes is matched to them by index.
    DropSharedFileNumbers(result.Accounts, yearNotes);
    // The registers side by side, their notes kept in the accounts' order.
    std::vector<std::vector<std::string>> registerNotes(result.Accounts.size());
    // Each call touches only Accounts[a] and registerNotes[a], and neither vector changes size
    // meanwhile, so no lock is needed. A register that cannot be read leaves its account without
    // entries and does not fail the year.
    RunSideBySide(result.Accounts.size(), threads, [&](std::size_t a) {
        ExportAccount& account = result.Accounts[a];
        std::vector<uint8_t> register_;
        if (!files(account.RegisterName, register_)) {
            registerNotes[a].push_back("account \"" + account.Name + "\" has no register " +
                                       account.RegisterName +
                                       " that can be read: exported without entries");
        } else if (result.Earlier) {
            ReadRegister<OldRegisterRecord>(register_, account, registerNotes[a]);
        } else {
            ReadRegister<RegisterRecord>(register_, account, registerNotes[a]);
        }
    });
    // Joined by account index after all registers are read, so the notes come out in the same
    // order whichever thread finished first.
    for (std::vector<std::string>& more : registerNotes)
        yearNotes.insert(yearNotes.end(), more.begin(), more.end());
    for (std::string& note : yearNotes) notes.push_back(prefix + note);
    return true;
}

bool ReadDataSet(const std::string& dataDir, const std::vector<int>& years, ExportDataSet& set,
                 std::vector<std::string>& notes, std::string& error, unsigned threads) {
    std::error_code code;
    std::map<int, fs::path> found;
    for (const auto& entry : fs::directory_iterator(dataDir, code)) {
        const std::string name = entry.path().filename().string();
        // IsYearName admits exactly four digits, so stoi can neither throw nor overflow.
        if (IsYearName(name) && entry.is_directory(code)) found[std::stoi(name)] = entry.path();
    }
    if (code) {
        error = dataDir + ": " + code.message();
        return false;
    }
    std::vector<int> chosen = years;
    if (chosen.empty()) {
        for (const auto& [year, path] : found) chosen.push_back(year);
    }
    // unique removes only neighbouring duplicates, so the sort must come first: 1990, 1989, 1990
    // becomes 1989, 1990. The years are then read in ascending order.
    std::sort(chosen.begin(), chosen.end());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    if (chosen.empty()) {
        error = dataDir + ": no fiscal-year directory (a four-digit name such as 1989)";
        return false;
    }
    set = {};
    for (int year : chosen) {
        const auto dir = found.find(year);
        if (dir == found.end()) {
            error = dataDir + ": no fiscal year " + std::to_string(year);
            return false;
        }
        // The year is appended before it is read, so a failure leaves set incomplete, with the
        // failed year last. The reference holds for this round only, as the next emplace_back may
        // move the years.
        ExportYear& result = set.Years.emplace_back();
        if (!ReadFiscalYear(year, HostYearFiles(dir->second), result, notes, error, threads))
            return false;
    }
    return true;
}

}  // namespace tb::exports
