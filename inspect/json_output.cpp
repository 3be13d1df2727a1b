/*
 * Turns a decoded record, or a problem tied to no record, into one line of JSON. The ordered
 * object type keeps keys as inserted, so fields appear in decoding order. Compact output escapes
 * line breaks inside strings, leaving the final newline as the only one.
 */
#include "inspect/json_output.h"

#include <nlohmann/json.hpp>

namespace tb::inspect {

namespace {

using Json = nlohmann::ordered_json;

Json ProblemObject(const Problem& problem) {
    return Json{{"offset", problem.Offset}, {"problem", problem.Text}};
}

}  // namespace

std::string JsonRecordLine(const std::string& fileName, const DecodedRecord& record) {
    Json fields = Json::object();
    for (const DecodedField& field : record.Fields) {
        if (field.Type == ValueType::Integer) {
            // Assigning by key means a repeated field name keeps its first position but takes the
            // last value.
            fields[std::string(field.Name)] = field.Integer;
        } else {
            fields[std::string(field.Name)] = field.Text;
        }
    }
    Json line{{"file", fileName},
              {"record", record.Number},
              {"offset", record.Offset},
              {"layout", record.Layout},
              {"fields", std::move(fields)}};
    if (!record.Problems.empty()) {
        Json problems = Json::array();
        for (const Problem& problem : record.Problems) problems.push_back(ProblemObject(problem));
        line["problems"] = std::move(problems);
    }
    // With the replace handler, bytes that are not valid UTF-8 become U+FFFD; the default handler
    // would throw.
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

std::string JsonProblemLine(const std::string& fileName, const Problem& problem) {
    Json line{{"file", fileName}, {"offset", problem.Offset}, {"problem", problem.Text}};
    return line.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
}

}  // namespace tb::inspect
