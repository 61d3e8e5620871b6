// SPDX-License-Identifier: MIT
#pragma once

class QWidget;

// Window-level desktop services for the two bars.

// Makes widget a bar window: no title bar or border from the window manager, no taskbar
// or pager entry, and free to stand at any place, a left far below zero included. Call
// before the first show.
void makeBarWindow(QWidget *widget);

// Keeps window above all others (topmost true) or lets it go back among them. Answers
// nonzero on success, as the desktop call it stands in for.
int SetTopMost(QWidget *window, bool topmost);
