/*
 * Records the run values and aims the connection at the database; theAppPath gets a trailing '/'
 * first, so "C:/app" and "C:/app/" give the same database path.
 */
#include "shell/runtime.h"

#include "shell/datamodule/dm.h"
#include "shell/datamodule/runvalues.h"

namespace shell {

void initRunTime(const QString &folder)
{
    rt.theAppPath = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    rt.theEdition = dm::kEdition;
    frmDM->ADOConnection1.setDatabase(dm::databasePath(rt.theAppPath), dm::databaseKey(rt.theAppPath));
    rt.theVersion = dm::kVersion;
}

} // namespace shell
