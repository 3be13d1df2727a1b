// ledger's journal.
#include "export/plain_journal.h"

namespace tb::exports {

namespace {

class Ledger : public PlainJournalWriter {
  protected:
    void AppendDeclarations(std::string&, const ExportPlan&, const WriteSettings&) const override {}
};

}  // namespace

std::unique_ptr<ExportWriter> LedgerWriter() {
    return std::make_unique<Ledger>();
}

}  // namespace tb::exports
