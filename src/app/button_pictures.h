// The pictures on the window's buttons, drawn here so that they are ours
// and need no image files.
#pragma once

#include <QIcon>

namespace nota {

QIcon SearchNumberPicture();    // "Nº da Nota": a magnifier over a page
QIcon SearchCustomerPicture();  // "Nome do Cliente": a magnifier over a person
QIcon CancelSalePicture();      // "&Cancela Venda": a struck-out receipt
QIcon PrintPicture();           // "&Imprimir Venda": a printer
QIcon CancelPicture();          // "Cancelar": the usual red cross

}  // namespace nota
