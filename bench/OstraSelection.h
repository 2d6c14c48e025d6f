// Picks an Ostra model of the loaded catalogue and a port on the model selection tab.
#pragma once

#include "app/TessarinDlg.h"
#include "config/ConfigGlobals.h"

#include <QComboBox>
#include <QListWidget>

namespace bench {

// The first model whose first version is an Ostra (with that chip, when one is given), and the
// port "COMn"; false when there is none.
inline bool SelectOstra(CTessarinDlg& dlg, int com, const char* chip = nullptr)
{
    for (std::size_t s = 0; s < g_SeriesList.size(); ++s) {
        for (std::size_t m = 0; m < g_SeriesList[s].models.size(); ++m) {
            const auto& versions = g_SeriesList[s].models[m].versions;
            if (versions.empty() ||
                versions.front().typeFeature != QLatin1String("Feature_Ostra_Qarv") ||
                (chip && versions.front().SOstraQarv.solutionMCU != QLatin1String(chip)))
                continue;
            dlg.ModelSelect().SeriesList()->setCurrentRow(int(s));
            dlg.ModelSelect().ModelList()->setCurrentRow(int(m));
            QComboBox* ports = dlg.ModelSelect().PortList();
            const int row = ports->findText(QStringLiteral("COM%1").arg(com));
            if (row < 0)
                return false;
            ports->setCurrentIndex(row);
            return true;
        }
    }
    return false;
}

}  // namespace bench
