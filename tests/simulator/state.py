"""What the simulated authority remembers: authorised, cancelled and voided
numbers, events, receipts, the distribution sequence, CSCs and the registry.
Kept as JSON in the state folder, written atomically after each change, so it
survives a restart."""
import copy
import json
import os
import tempfile
import threading

EMPTY = {
    "invoices": {},      # key -> {cStat, nProt, digVal, dhRecbto, xMotivo, cnpj, model, serie,
                         #         number, xml (signed NFe), prot (protNFe text), dest}
    "numbers": {},       # "cnpj|model|serie|number" -> key
    "events": {},        # key -> [{tpEvento, nSeqEvento, cStat, nProt, proc}]
    "voided": [],        # {cnpj, model, serie, first, last, year, nProt}
    "receipts": {},      # nRec -> {polls, cUF, prots: [protNFe text]}
    "nsu": {"last": 0, "docs": []},  # docs: {nsu, cnpj, schema, xml}
    "cscs": {},          # raizCNPJ -> [{idCsc, codigoCsc, active}]
    "registry": [],      # infCad records as dicts, plus "UF"
    "counters": {"prot": 0, "receipt": 0},
    "settings": {"receipt_polls": 1},
}


class State:
    def __init__(self, folder):
        self.folder = folder
        self.path = os.path.join(folder, "estado.json")
        self.lock = threading.RLock()
        os.makedirs(folder, exist_ok=True)
        if os.path.isfile(self.path):
            with open(self.path, "r", encoding="utf-8") as f:
                self.data = json.load(f)
            for k, v in EMPTY.items():
                self.data.setdefault(k, copy.deepcopy(v))
        else:
            self.data = copy.deepcopy(EMPTY)
            self.save()

    def save(self):
        with self.lock:
            fd, tmp = tempfile.mkstemp(prefix=".estado-", dir=self.folder)
            try:
                with os.fdopen(fd, "w", encoding="utf-8") as f:
                    json.dump(self.data, f, ensure_ascii=False, indent=1)
                    f.flush()
                    os.fsync(f.fileno())
                os.replace(tmp, self.path)
            except BaseException:
                if os.path.exists(tmp):
                    os.unlink(tmp)
                raise

    def reset(self):
        with self.lock:
            self.data = copy.deepcopy(EMPTY)
            self.save()

    def snapshot(self):
        with self.lock:
            return copy.deepcopy(self.data)

    def next_counter(self, name):
        with self.lock:
            self.data["counters"][name] = self.data["counters"].get(name, 0) + 1
            return self.data["counters"][name]

    def add_document(self, cnpjs, schema, xml):
        """Appends a document for distribution under the next NSU (15 digits)
        for every CNPJ or CPF in `cnpjs`."""
        with self.lock:
            nsu = self.data["nsu"]
            for who in sorted(set(c for c in cnpjs if c)):
                nsu["last"] += 1
                nsu["docs"].append({"nsu": nsu["last"], "cnpj": who, "schema": schema,
                                    "xml": xml})
