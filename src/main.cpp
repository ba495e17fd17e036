#include "platform/Log.h"

int main(int, char**) {
    Log::Info("strokeblade");
    return 0;
}
