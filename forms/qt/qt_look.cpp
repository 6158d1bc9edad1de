// Conversions from component properties to Qt colours, fonts, alignments, texts and styles.
#include "forms/qt/qt_look.h"

#include <QFontMetrics>
#include <algorithm>

QColor ToQColor(TColor color) {
  return QColor::fromRgb(ColorToRgb(color));
}

QFont ToQFont(const TFont& font) {
  QFont result(QString::fromLatin1(font.name.c_str()));
  if (font.height < 0) result.setPixelSize(-font.height);
  if (font.height > 0) {
    // A positive height is the whole cell, internal leading included: the characters are smaller.
    result.setPixelSize(font.height);
    const int cell = QFontMetrics(result).height();
    if (cell > font.height) result.setPixelSize(std::max(1, font.height * font.height / cell));
  }
  result.setBold((font.style & fsBold) != 0);
  result.setItalic((font.style & fsItalic) != 0);
  result.setUnderline((font.style & fsUnderline) != 0);
  return result;
}

void SubstituteDesignFonts() {
  // The designs name the desktop fonts of their time. Liberation's fonts (installed with the
  // program) have the widths of Arial, Times New Roman and Courier New, so captions take the room
  // the designs gave them. Tahoma, a narrow face, is served by DejaVu Sans Condensed.
  QFont::insertSubstitutions("MS Sans Serif", {"Liberation Sans", "Nimbus Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Tahoma", {"DejaVu Sans Condensed", "Liberation Sans", "DejaVu Sans"});
  QFont::insertSubstitutions("Times", {"Liberation Serif", "Nimbus Roman", "DejaVu Serif"});
  QFont::insertSubstitutions("Courier", {"Liberation Mono", "Nimbus Mono PS", "DejaVu Sans Mono"});
}

Qt::Alignment ToQtAlignment(TAlignment alignment) {
  switch (alignment) {
    case taRightJustify:
      return Qt::AlignRight | Qt::AlignTop;
    case taCenter:
      return Qt::AlignHCenter | Qt::AlignTop;
    case taLeftJustify:
      break;
  }
  return Qt::AlignLeft | Qt::AlignTop;
}

QString ToQString(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQString(const QString& text) {
  return text.toLatin1().toStdString();
}

QString ProgressBarStyle(TProgressBarState state, bool smooth) {
  const char* fill = state == pbsError ? "#e01010" : state == pbsPaused ? "#e8d000" : "#06b025";
  QString style = QString(
                      "QProgressBar { border: 1px solid #a0a0a0; background: #e6e6e6; }"
                      "QProgressBar::chunk { background: %1; %2 }")
                      .arg(fill, smooth ? "" : "width: 6px; margin: 1px;");
  return style;
}
