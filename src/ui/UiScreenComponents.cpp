/*
 * Ties each screen component's name to its C++ type in the component registry, one independent
 * entry per type.
 */
#include "ui/UiScreenComponents.h"

#include "platform/ComponentRegistry.h"
#include "ui/ColorSelectionItem.h"
#include "ui/DownButton.h"
#include "ui/Instruction.h"
#include "ui/LevelComplete.h"
#include "ui/LevelIndexView.h"
#include "ui/MainUi.h"
#include "ui/NewSwordUi.h"
#include "ui/RewardButton.h"
#include "ui/SwordIcon.h"
#include "ui/SwordSelection.h"
#include "ui/SwordSelectionItem.h"

void RegisterUiScreenComponents() {
    ComponentRegistry::Register<MainUi>("MainUi");
    ComponentRegistry::Register<LevelIndexView>("LevelIndexView");
    ComponentRegistry::Register<SwordIcon>("SwordIcon");
    // The registered name leaves out the Oxnar::HyperCasual namespace, so lookups use plain
    // "LevelComplete"; Instruction and RewardButton follow the same rule. Names must therefore
    // stay distinct across namespaces.
    ComponentRegistry::Register<Oxnar::HyperCasual::LevelComplete>("LevelComplete");
    ComponentRegistry::Register<Oxnar::HyperCasual::Instruction>("Instruction");
    ComponentRegistry::Register<DownButton>("DownButton");
    ComponentRegistry::Register<Oxnar::HyperCasual::RewardButton>("RewardButton");
    ComponentRegistry::Register<SwordSelection>("SwordSelection");
    // The string is a key of its own: renaming the class does not change it, and whatever refers
    // to the component by name depends on it.
    ComponentRegistry::Register<SwordSelectionItem>("SwordSelectionItem");
    ComponentRegistry::Register<ColorSelectionItem>("ColorSelectionItem");
    ComponentRegistry::Register<NewSwordUi>("NewSwordUi");
}
