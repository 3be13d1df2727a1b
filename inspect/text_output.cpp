/*
 * Formats a decoded file as text in three steps: the heading, each record appended to the caller's
 * string, and the file's own problems at the end. Record and file problems share one line format.
 */
#include "inspect/text_output.h"

namespace tb::inspect {

namespace {

// A text between quotes: a quote or a backslash in it gets a backslash
// before it, so that the text ends only at its closing quote.
void AppendQuoted(std::string& out, const std::string& text) {
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    out += '"';
}

void AppendProblem(std::string& out, const Problem& problem) {
    out += "  ! offset ";
    out += std::to_string(problem.Offset);
    out += ": ";
    out += problem.Text;
    out += '\n';
}

}  // namespace

std::string TextFileHeading(const DecodedFile& file) {
    return "== " + file.Name + ": " + file.Description + "; " + std::to_string(file.Size) +
           " bytes\n";
}

void AppendTextRecord(std::string& out, const DecodedRecord& record) {
    out += "-- record ";
    out += std::to_string(record.Number);
    out += " at offset ";
    out += std::to_string(record.Offset);
    out += ": ";
    out += record.Layout;
    out += '\n';
    for (const DecodedField& field : record.Fields) {
        out += "  ";
        out += field.Name;
        out += ':';
        // An empty text field still shows as "", while any other empty value leaves the line
        // ending at the colon.
        if (field.Type == ValueType::Text) {
            out += ' ';
            AppendQuoted(out, field.Text);
        } else if (!field.Text.empty()) {
            out += ' ';
            out += field.Text;
        }
        out += '\n';
    }
    for (const Problem& problem : record.Problems) AppendProblem(out, problem);
}

std::string TextFileEnd(const DecodedFile& file) {
    std::string out;
    // A file without problems of its own gives an empty string.
    for (const Problem& problem : file.Problems) AppendProblem(out, problem);
    return out;
}

}  // namespace tb::inspect
