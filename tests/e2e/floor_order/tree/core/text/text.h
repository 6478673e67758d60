#include "resources/names.h"
