#include "serialization/ini/nfe_ini_writer.h"

#include "model/validation/access_key.h"
#include "platform/exceptions.h"
#include "platform/types/ini_file.h"
#include "platform/util/datetime_text.h"
#include "platform/util/numbers.h"
#include "platform/util/strings.h"
#include "serialization/ini/nfe_ini_writer_groups.h"

namespace orvo {

namespace nfeini {

void IniOut::text(std::string_view key, std::string_view value) const {
    if (value.find_first_of("\r\n") == std::string_view::npos) {
        ini_.WriteString(name_, key, value);
        return;
    }
    std::string flat;
    flat.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\r' || c == '\n') {
            flat += '|';
            if (c == '\r' && i + 1 < value.size() && value[i + 1] == '\n')
                ++i;
        } else {
            flat += c;
        }
    }
    ini_.WriteString(name_, key, flat);
}

void IniOut::integer(std::string_view key, long long value) const {
    ini_.WriteString(name_, key, std::to_string(value));
}

void IniOut::money(std::string_view key, Currency value) const {
    ini_.WriteString(name_, key, formatGeneral(value.ToDouble()));
}

void IniOut::number(std::string_view key, double value) const {
    ini_.WriteString(name_, key, formatGeneral(value));
}

void IniOut::date(std::string_view key, TDateTime value) const {
    ini_.WriteDate(name_, key, value);
}

void IniOut::dateTime(std::string_view key, TDateTime value) const {
    ini_.WriteDateTime(name_, key, value);
}

void IniOut::fullDateTime(std::string_view key, TDateTime value) const {
    ini_.WriteString(name_, key, dateTimeToBr(value));
}

} // namespace nfeini

std::string TNFeIniWriter::GravarIni() const {
    if (!ChaveAcessoValida(NFe->infNFe.ID))
        throw EOrvoNFeException("NFe Inconsistente para gerar INI. Chave Inválida.");

    IniFile ini;
    nfeini::writeHeader(ini, *NFe);
    nfeini::writeItems(ini, *NFe);
    nfeini::writeClosing(ini, *NFe);
    return replaceAll(ini.Text("\r\n"), "\r\n\r\n", "\r\n");
}

} // namespace orvo
