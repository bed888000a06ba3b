#include "DockTestHost.h"
