// The window framework the Windows front end is written over, whole: include this one.
#ifndef KIV_ATL_STANDIN_H
#define KIV_ATL_STANDIN_H

#include "atl_trace.h"
#include "atl_string.h"
#include "atl_window.h"
#include "atl_controls.h"
#include "atl_app.h"
#include "atl_dialogs.h"

#endif
