#pragma once
// The sender box of the print dialogs: the seller's sender details as a small HTML table, every value
// escaped. The labels come from the text catalogue.

#include <QString>

class CUserConfig;

// Name, company, telephone, mobile, origin address, postal code, street address and the three custom
// texts (a custom label only beside a custom text).
QString WaybillSenderHtml(const CUserConfig& config);
// Name, telephone and mobile.
QString DeliveryNoteSenderHtml(const CUserConfig& config);
