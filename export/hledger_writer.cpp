// hledger's journal: the commodity declared with the decimals its amounts
// are shown in ("commodity 1000.00" for amounts without one), so that
// "hledger check --strict" passes.
#include "export/plain_journal.h"
#include "export/writer_text.h"

namespace tb::exports {

namespace {

class Hledger : public PlainJournalWriter {
  protected:
    void AppendDeclarations(std::string& text, const ExportPlan& plan,
                            const WriteSettings& settings) const override {
        const std::string symbol =
            settings.Commodity.empty() ? "" : CommodityText(settings.Commodity);
        text += "commodity " + CommoditySample(plan, symbol) + "\n\n";
    }
};

}  // namespace

std::unique_ptr<ExportWriter> HledgerWriter() {
    return std::make_unique<Hledger>();
}

}  // namespace tb::exports
