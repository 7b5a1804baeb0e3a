"""The web-service address table: reading it and writing the override that
points every service address at the simulator."""
import os
import re

# Keys whose values are not service addresses: they stay as they are.
_KEPT_KEYS = ("usar", "wsdl", "soapaction")
_PAGE_KEY = re.compile(r"^url-(qrcode|consultanfce)", re.IGNORECASE)
_ADDRESS_SECTION = re.compile(r"^(NFe|NFCe)_([A-Z]{2}|SVAN|SVRS|SVC-AN|SVC-RS|AN)_([PH])$",
                              re.IGNORECASE)


def _is_address_key(key):
    return key.lower() not in _KEPT_KEYS and not _PAGE_KEY.match(key)


class AddressTable:
    """Sections of the table with case-insensitive names and keys, in file order."""

    def __init__(self, text):
        self.sections = {}  # lower name -> (name, {lower key: (key, value)})
        current = None
        for line in text.splitlines():
            stripped = line.strip()
            if not stripped or stripped.startswith(";"):
                continue
            if stripped.startswith("[") and stripped.endswith("]"):
                name = stripped[1:-1].strip()
                current = self.sections.setdefault(name.lower(), (name, {}))[1]
            elif current is not None and "=" in stripped:
                key, value = stripped.split("=", 1)
                current[key.strip().lower()] = (key.strip(), value.strip())

    @classmethod
    def from_file(cls, path):
        with open(path, "r", encoding="latin-1") as f:
            return cls(f.read())

    def section_name(self, name):
        entry = self.sections.get(name.lower())
        return entry[0] if entry else None

    def keys(self, section):
        entry = self.sections.get(section.lower())
        return entry[1] if entry else {}

    def serving_section(self, section, service):
        """The section whose address answers `service` (a service name without
        version) for `section`, following "Usar" like the program does."""
        seen = set()
        while section and section.lower() not in seen:
            seen.add(section.lower())
            keys = self.keys(section)
            prefix = service.lower() + "_"
            if any(k.startswith(prefix) or k == service.lower() for k in keys):
                return self.section_name(section)
            section = keys.get("usar", (None, None))[1]
        return None


def parse_section(section):
    """(model, authority, environment) of an address section name, or None."""
    m = _ADDRESS_SECTION.match(section)
    if not m:
        return None
    model = "NFCe" if m.group(1).lower() == "nfce" else "NFe"
    return model, m.group(2).upper(), m.group(3).upper()


def write_override(source, target, port):
    """Copies `source` into `target` with every service address replaced by
    https://127.0.0.1:<port>/<section>/<key>; all else is kept. CR LF line
    ends, written to a temporary file beside the target and renamed."""
    out = []
    section = None
    with open(source, "r", encoding="latin-1") as f:
        lines = f.read().splitlines()
    for line in lines:
        stripped = line.strip()
        if stripped.startswith("[") and stripped.endswith("]"):
            section = stripped[1:-1].strip()
            out.append(stripped)
            continue
        if (section and parse_section(section) and "=" in stripped
                and not stripped.startswith(";")):
            key, value = stripped.split("=", 1)
            key = key.strip()
            if _is_address_key(key) and value.strip():
                out.append("%s=https://127.0.0.1:%d/%s/%s" % (key, port, section, key))
                continue
        out.append(line)
    tmp = target + ".tmp"
    with open(tmp, "w", encoding="latin-1", newline="") as f:
        f.write("\r\n".join(out) + "\r\n")
    os.replace(tmp, target)
