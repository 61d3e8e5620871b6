// SPDX-License-Identifier: MIT
#pragma once

#include "rules/textmetrics.h"

#include <QFont>
#include <QFontMetricsF>

// TextMetrics of a font, for the thread that makes it. The font is made afresh from its
// description, so that it shares no cached state with the user-interface thread's fonts.
class FontTextMetrics : public TextMetrics
{
public:
    explicit FontTextMetrics(const QString &fontDescription);

    double advance(char16_t c) override;
    double width(const QString &text) override;

private:
    static QFont fontOf(const QString &description);

    QFont m_font;
    QFontMetricsF m_metrics;
};
