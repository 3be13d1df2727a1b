// ledger's journal: the commodity (when there is one) with the form its
// amounts are shown in, and the metadata tags the transactions use, so
// that "ledger --strict --pedantic" passes. Amounts without a commodity
// cannot be declared; ledger shows them with the decimals it sees.
#include "export/plain_journal.h"
#include "export/writer_text.h"

namespace tb::exports {

namespace {

class Ledger : public PlainJournalWriter {
  protected:
    void AppendDeclarations(std::string& text, const ExportPlan& plan,
                            const WriteSettings& settings) const override {
        if (!settings.Commodity.empty()) {
            const std::string symbol = CommodityText(settings.Commodity);
            text += "commodity " + symbol + "\n    format " + CommoditySample(plan, symbol) + "\n";
        }
        for (const char* tag : {"description", "byte55", "byte56"})
            text += std::string("tag ") + tag + "\n";
        text += '\n';
    }
};

}  // namespace

std::unique_ptr<ExportWriter> LedgerWriter() {
    return std::make_unique<Ledger>();
}

}  // namespace tb::exports
