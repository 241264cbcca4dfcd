#include <gtest/gtest.h>

#include <memory>

#include "document/editsheet/KindPanel.h"
#include "engine/exports/ExportRegistry.h"
#include "engine/processors/ProcessorRegistry.h"
#include "engine/sources/SourceRegistry.h"
#include "tests/support/ConsoleCapture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PrivateDefaults.h"
#include "tests/support/widgets/FakeEditSheet.h"
#include "toolkit/keychain/InMemorySecretStore.h"
#include "toolkit/keychain/Locksmith.h"

namespace {

// The sheet finds a subtype's panel by the name its registry entry gives: every such name
// is a panel the kind installs and binds, and a fresh box of the subtype shows it. A subtype
// with the default panel shows the empty one and binds nothing.
template <class Box, class Registry>
void expectEveryPanelNameBound(KindPanel& panel, const FakeEditSheet& sheet,
                               const Registry& registry)
{
    for (const auto& entry : registry) {
        SCOPED_TRACE(entry.keyString().toStdString());
        if (entry.showsPluginView())
            continue;
        auto box = std::make_shared<Box>();
        box->setSubtype(entry.keyString());
        panel.fill(*box);
        if (entry.panelName() == QLatin1String(SubtypeRegistry::DefaultPanel)) {
            EXPECT_TRUE(sheet.shownName.isEmpty());
            EXPECT_TRUE(panel.boundKeys(entry.keyString()).isEmpty());
            continue;
        }
        EXPECT_TRUE(sheet.panel(entry.panelName()));
        EXPECT_EQ(sheet.shownName, entry.panelName());
        EXPECT_FALSE(panel.boundKeys(entry.keyString()).isEmpty());
    }
}

class RegistryPanelsTest : public ::testing::Test
{
public:
    RegistryPanelsTest() { Locksmith::setSecretStore(&store); }
    ~RegistryPanelsTest() override { Locksmith::setSecretStore(nullptr); }

    PrivateDefaults defaults;
    InMemorySecretStore store;
    LogCapture log;
    ConsoleCapture console;
    FakeEditSheet sheet;
};

TEST_F(RegistryPanelsTest, EverySourcePanelNameIsBound)
{
    const std::unique_ptr<KindPanel> panel = makeSourcePanel(sheet);
    expectEveryPanelNameBound<BoxSourceObject>(*panel, sheet, SourceRegistry::subtypes());
}

TEST_F(RegistryPanelsTest, EveryProcessorPanelNameIsBound)
{
    const std::unique_ptr<KindPanel> panel = makeProcessorPanel(sheet);
    expectEveryPanelNameBound<BoxProcessorObject>(*panel, sheet, ProcessorRegistry::subtypes());
}

TEST_F(RegistryPanelsTest, EveryExportPanelNameIsBound)
{
    const std::unique_ptr<KindPanel> panel = makeExportPanel(sheet);
    expectEveryPanelNameBound<BoxExportObject>(*panel, sheet, ExportRegistry::subtypes());
}

} // namespace
