// The kinds of file the inspector knows, and how it tells them apart: by
// name, and where a name serves both versions, by size and contents.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tb::inspect {

enum class FileKind : uint8_t {
    OldControl,
    Settings,
    Accounts,
    OldRegister,
    Register,
    Codes,
    Category,
    OldSummary,
    Summary,
    SummaryTotals,
    OldBills,
    Bills,
    OldPhone1,
    Phone1,
    OldPhone2,
    Phone2,
    OldReminders,
    Reminders,
    Config,
    Help,
};

struct FileKindInfo {
    FileKind Kind;
    std::string_view Name;         // as --as takes it
    std::string_view Description;  // for people
};

const std::vector<FileKindInfo>& FileKinds();
const FileKindInfo& KindInfo(FileKind kind);
std::optional<FileKind> KindNamed(std::string_view name);

// Reads a file beside the one being recognised (TB.PH1 beside TB.PH2), or
// gives nothing when there is none.
using SiblingReader = std::function<std::optional<std::vector<uint8_t>>(std::string_view name)>;

// The kind of the file of that name (any directory part is ignored) and
// those bytes; nothing for a name the inspector does not know.
std::optional<FileKind> RecogniseFile(std::string_view name, std::span<const uint8_t> bytes,
                                      const SiblingReader& sibling = {});

}  // namespace tb::inspect
