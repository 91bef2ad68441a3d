// Every control of the toolkit, and the clipboard, mouse cursors and screens
// they work with; each class has its own header.
#pragma once

#include "Canvas.h"
#include "Clipboard.h"
#include "DragItem.h"
#include "Label.h"
#include "ListBox.h"
#include "MouseCursor.h"
#include "PopupMenu.h"
#include "Rectangle.h"
#include "Screen.h"
#include "TextControl.h"
#include "Timer.h"
#include "Toolbar.h"
