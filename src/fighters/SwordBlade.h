#pragma once

#include "platform/Component.h"

// Marks a blade collider: a collider whose object carries it deals damage and clashes; hilts do not.
class SwordBlade : public Component {};
