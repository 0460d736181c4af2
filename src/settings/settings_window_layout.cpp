// The fixed layout of SettingsWindow: every control at its position and size inside
// its container, with its name as objectName.
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "settings/settings_window.h"
#include "store/desk_preferences.h"
#include "ui/widgets.h"

namespace qinghe {
namespace {

QString text(const char* utf8) { return QString::fromUtf8(utf8); }

// A guide label: four lines, one under another.
QLabel* guide_label(QWidget* parent, const char* name, const QStringList& lines, int x, int y, int w) {
    auto* guide = place_label(parent, name, lines.join(QLatin1Char('\n')), x, y, w, 72);
    guide->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return guide;
}

}  // namespace

void SettingsWindow::build_layout() {
    外形框1 = place_frame(this, "外形框1", 4, 5, 790, 690);

    // Left column: the subject catalogue.
    分组框1 = place(new QGroupBox(外形框1), "分组框1", 7, 1, 230, 682);
    标签1 = place_label(分组框1, "标签1", "学科管理", 54, 12, 87, 24);
    选择列表框学科 = place(new QListWidget(分组框1), "选择列表框学科", 4, 38, 220, 575);
    let_give_height(选择列表框学科);
    编辑框学科 = place(new QLineEdit(分组框1), "编辑框学科", 4, 617, 220, 25);
    按钮学科删除 = place_button(分组框1, "按钮学科删除", "删除", 8, 649, 56, 24);
    按钮学科添加 = place_button(分组框1, "按钮学科添加", "添加", 82, 649, 135, 24);
    // Tab goes from the name to "添加", the step that follows it, and only then to "删除".
    QWidget::setTabOrder(编辑框学科, 按钮学科添加);
    QWidget::setTabOrder(按钮学科添加, 按钮学科删除);

    // Right: feature switches and the password.
    外形框2 = place_frame(外形框1, "外形框2", 244, 8, 536, 499);
    分组框2 = place(new QGroupBox(text("功能显示/隐藏"), 外形框2), "分组框2", 8, 18, 520, 107);
    选择框打卡 = place(new QCheckBox(text("上课打卡"), 分组框2), "选择框打卡", 42, 40, 88, 32);
    选择框充值 = place(new QCheckBox(text("课时充值"), 分组框2), "选择框充值", 165, 40, 88, 32);
    选择框管理 = place(new QCheckBox(text("学生管理"), 分组框2), "选择框管理", 288, 40, 88, 32);
    选择框查询 = place(new QCheckBox(text("查询统计"), 分组框2), "选择框查询", 413, 40, 88, 32);

    分组框3 = place(new QGroupBox(text("系统密码设置"), 外形框2), "分组框3", 8, 148, 520, 272);
    // Siblings in one group box, so checking one clears the other.
    单选框启用 = place(new QRadioButton(text("启用密码"), 分组框3), "单选框启用", 114, 42, 144, 32);
    单选框禁用 = place(new QRadioButton(text("禁用密码"), 分组框3), "单选框禁用", 288, 42, 128, 32);
    标签2 = place_label(分组框3, "标签2", "密    码：", 87, 90, 112, 40);
    编辑框密码 = place(new QLineEdit(分组框3), "编辑框密码", 223, 95, 200, 30);
    标签3 = place_label(分组框3, "标签3", "确认密码：", 87, 138, 112, 40);
    编辑框确认密码 = place(new QLineEdit(分组框3), "编辑框确认密码", 223, 143, 200, 30);
    选择框登陆 = place(new QCheckBox(text("启用密码同时启用登陆密码"), 分组框3), "选择框登陆", 110, 206, 296, 24);

    标签4 = place_label(外形框2, "标签4", "功能显示和系统密码保存后重启生效", 44, 443, 272, 32);
    按钮保存 = place_button(外形框2, "按钮保存", "全部保存", 354, 444, 152, 30);

    // Bottom right: the first-use guide and the factory reset.
    标签5 = guide_label(外形框1, "标签5",
                        {text("1.添加学科"), text("2.添加学生信息"), text("3.充值课时"), text("4.开始上课")},
                        252, 577, 120);
    标签6 = guide_label(外形框1, "标签6",
                        {text("（设置学科）"), text("（学生管理）"), text("（课时充值）"), text("（上课打卡）")},
                        366, 577, 120);
    标签7 = guide_label(外形框1, "标签7",
                        {text("示例：一年级英语、三年级数学期末冲刺班"), text("示例：学号自动生成、姓名和性别为必填项"),
                         text("示例：选中左侧学生，充值对应学科"), text("示例：选择学科上课,双击学生信息打卡")},
                        463, 577, 309);
    标签8 = place_label(外形框1, "标签8", "初次使用流程", 412, 531, 128, 32);
    按钮1 = place_button(外形框1, "按钮1", "恢复出厂设置", 680, 523, 96, 32);

    // Bottom line: this desk's own settings, saved with "全部保存".
    标签课时提醒 = place_label(外形框1, "标签课时提醒", "课时不足提醒：", 252, 655, 88, 24);
    数值框课时提醒 = place(new QSpinBox(外形框1), "数值框课时提醒", 340, 655, 56, 24);
    数值框课时提醒->setRange(0, kMostLowHours);
    标签课时提醒说明 = place_label(外形框1, "标签课时提醒说明", "课时（0 为不提醒）", 400, 655, 130, 24);
    标签学校名称 = place_label(外形框1, "标签学校名称", "学校名称：", 536, 655, 64, 24);
    编辑框学校名称 = place(new QLineEdit(外形框1), "编辑框学校名称", 602, 655, 172, 24);
}

}  // namespace qinghe
