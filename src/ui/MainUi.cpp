#include "ui/MainUi.h"

void MainUi::ManualStart(std::function<void(const std::string&)> onSwordSelectButtonDown) {
    onSwordSelectButtonDown_ = std::move(onSwordSelectButtonDown);
}
