#pragma once

#include <QDir>
#include <QFile>

// The processes this one started and has not yet waited for, over all its threads.
inline int ChildProcesses()
{
    int count = 0;
    for (const QString &task :
         QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(QStringLiteral("/proc/self/task/%1/children").arg(task));
        if (file.open(QIODevice::ReadOnly))
            count += static_cast<int>(file.readAll().split(' ').count() - 1);
    }
    return count;
}
