#include "shell/runtime.h"

#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

namespace app {

void initRunTime(const QString &folder)
{
    rt.theAppPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    rt.theEdition = kEdition;
    frmDM->ADOConnection1.setDatabase(databasePath(rt.theAppPath), databaseKey(rt.theAppPath));
    rt.theVersion = kVersion;
}

} // namespace app
