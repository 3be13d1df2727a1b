// The journal form hledger and ledger share: account directives with the
// suite's names as comment tags, then the transactions in date order, each
// posting to the account with its assertion "= BALANCE" (as a comment
// where it would not hold, with the reason). What each program declares
// besides is its writer's own.
#pragma once

#include <string>

#include "export/export_writer.h"

namespace tb::exports {

class PlainJournalWriter : public ExportWriter {
  public:
    bool Write(const ExportDataSet& set, const ExportPlan& plan, const WriteSettings& settings,
               const TextSink& sink, std::string& error) const override;

  protected:
    // What the program needs declared before the accounts.
    virtual void AppendDeclarations(std::string& text, const ExportPlan& plan,
                                    const WriteSettings& settings) const = 0;
};

}  // namespace tb::exports
