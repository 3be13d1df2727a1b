// hledger's journal.
#include "export/plain_journal.h"

namespace tb::exports {

namespace {

class Hledger : public PlainJournalWriter {
  protected:
    void AppendDeclarations(std::string&, const ExportPlan&, const WriteSettings&) const override {}
};

}  // namespace

std::unique_ptr<ExportWriter> HledgerWriter() {
    return std::make_unique<Hledger>();
}

}  // namespace tb::exports
