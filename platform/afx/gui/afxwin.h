// The windowed part of the framework on Qt Widgets: application, document
// templates, multi-document frames with menus, toolbar and status bar,
// scrolling views, device contexts, printing and help. Programs include this
// one header; each part has its own.
#pragma once

#include "afxapp.h"
#include "afxbars.h"
#include "afxdc.h"
#include "afxmdi.h"
#include "afxmodal.h"
#include "afxmsgbox.h"
#include "afxservices.h"
#include "afxview.h"
#include "afxwnd.h"
