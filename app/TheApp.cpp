// The one application object of the executable.
#include "app/QuorvelApp.h"

CQuorvelApp theApp;
