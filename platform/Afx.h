// The application framework subset of the game: include this one header.
#pragma once

#include "platform/Windows.h"
#include "platform/afx/AfxGdi.h"
#include "platform/afx/AfxString.h"
#include "platform/afx/AfxWnd.h"
#include "platform/afx/AfxDialog.h"
#include "platform/afx/AfxControls.h"
#include "platform/afx/AfxApp.h"
#include "platform/afx/AfxFile.h"
#include "platform/afx/AfxMenu.h"
