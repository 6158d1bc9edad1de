// How the components' colours, fonts, alignments and texts look in Qt: one conversion for each, so
// every widget draws a component property the same way.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>

#include "forms/controls.h"

QColor ToQColor(TColor color);
// A negative height is the character height in pixels, a positive one the height of the whole
// character cell.
QFont ToQFont(const TFont& font);
// Maps the font names of the designs to fonts of this desktop; once, before any window is drawn.
void SubstituteDesignFonts();
Qt::Alignment ToQtAlignment(TAlignment alignment);
// The program's texts are single-byte texts in the desktop code page.
QString ToQString(const std::string& text);
std::string FromQString(const QString& text);
// The style of a progress bar: segmented unless smooth; green, yellow when paused, red on error.
QString ProgressBarStyle(TProgressBarState state, bool smooth);
