#include "platform/terminal/screen.h"
