/*
 * Joins an action's message and the store's reported problem, putting the problem on a second line
 * only when it is non-empty.
 */
#include "ui/write_failure.h"

namespace qinghe {

QString with_write_problem(const char* message, const std::string& problem) {
    QString text = QString::fromUtf8(message);
    if (!problem.empty()) text += QLatin1Char('\n') + QString::fromStdString(problem);
    return text;
}

}  // namespace qinghe
