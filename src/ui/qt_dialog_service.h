// The dialog service on the screen: a modal QMessageBox with the caption,
// icon, buttons and default button asked for.
#pragma once

#include "core/dialogs.h"

namespace nota {

class TQtDialogService : public IDialogService {
public:
    TModalResult ShowMessage(const TMessageRequest& request) override;
};

}  // namespace nota
