// Every caption fits in its fixed-size label or button, at the scale the screen gives
// (the test runs at 100 %, again with QT_SCALE_FACTOR at 125 %, 150 % and 200 %, and
// on a 192-dpi Xvfb screen, tests/e2e/text_fit_2x.sh).
#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>

#include "checkin/checkin_window.h"
#include "query/query_window.h"
#include "recharge/recharge_window.h"
#include "settings/settings_window.h"
#include "students/student_window.h"
#include "window_fixture.h"

namespace qinghe::testing {
namespace {

// Whether the ink of `text`, placed in `room` as `alignment` places it, stays inside:
// a full-width colon is wider than its ink, and may stick out as long as its ink does not.
bool ink_fits(const QFontMetrics& metrics, const QString& text, const QRect& room, Qt::Alignment alignment) {
    const int advance = metrics.horizontalAdvance(text);
    const int x = (alignment & Qt::AlignRight)     ? room.width() - advance
                  : (alignment & Qt::AlignHCenter) ? (room.width() - advance) / 2
                                                   : 0;
    const QRect ink = metrics.tightBoundingRect(text);
    return x + ink.left() >= 0 && x + ink.right() < room.width();
}

// The labels and buttons whose caption does not fit, as "name: caption".
QStringList clipped(const QWidget* window) {
    QStringList found;
    for (const QLabel* label : window->findChildren<QLabel*>()) {
        if (label->text().isEmpty() || label->wordWrap() || label->text().contains('\n')) continue;
        const QRect room = label->contentsRect().adjusted(label->margin(), 0, -label->margin(), 0);
        if (!ink_fits(label->fontMetrics(), label->text(), room, label->alignment()))
            found << label->objectName() + ": " + label->text();
    }
    for (const QPushButton* button : window->findChildren<QPushButton*>()) {
        if (button->text().isEmpty()) continue;
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        if (!ink_fits(button->fontMetrics(), button->text(), room, Qt::AlignHCenter))
            found << button->objectName() + ": " + button->text();
    }
    return found;
}

struct TextFit : WindowTest {
    void SetUp() override { data.create_all(); }
};

TEST_F(TextFit, EveryCaptionFitsInEveryWindow) {
    // The scale the screen should give: QT_SCALE_FACTOR's, or the 2x X screen's.
    const QString scale = qEnvironmentVariable("QINGHE_TEST_SCALE", qEnvironmentVariable("QT_SCALE_FACTOR", "1"));
    SCOPED_TRACE("scale " + scale.toStdString());
    FeatureWindow* all[] = {windows.open<CheckInWindow>(context), windows.open<RechargeWindow>(context),
                            windows.open<StudentWindow>(context), windows.open<QueryWindow>(context),
                            windows.open<SettingsWindow>(context)};
    for (FeatureWindow* window : all) {
        EXPECT_EQ(window->devicePixelRatioF(), scale.toDouble());
        EXPECT_EQ(clipped(window), QStringList()) << window->objectName().toStdString();
    }
}

}  // namespace
}  // namespace qinghe::testing
