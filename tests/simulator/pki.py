"""A test PKI made with the openssl command line when absent: a CA, a server
certificate for localhost/127.0.0.1 and an e-CNPJ certificate as PFX. The PFX
password is drawn at random and kept beside it (owner-only); no key leaves
the folder."""
import os
import secrets
import subprocess

CNPJ = "11222333000181"


def _openssl(*args, cwd):
    subprocess.run(["openssl"] + list(args), cwd=cwd, check=True, capture_output=True)


def _write(path, text):
    with open(path, "w", encoding="ascii") as f:
        f.write(text)


def ensure_pki(folder, cnpj=CNPJ):
    """Creates the PKI in `folder` unless it is there; returns its paths."""
    os.makedirs(folder, mode=0o700, exist_ok=True)
    paths = {k: os.path.join(folder, v) for k, v in {
        "ca": "ca.pem", "ca_key": "ca.key", "cert": "servidor.pem", "key": "servidor.key",
        "pfx": "contribuinte.pfx", "password": "contribuinte.senha",
        "client_cert": "contribuinte.pem", "client_key": "contribuinte.key"}.items()}
    if all(os.path.isfile(p) for p in paths.values()):
        return paths
    old_umask = os.umask(0o077)
    try:
        _openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "3650",
                 "-subj", "/C=BR/O=ORVO TESTE/CN=AC ORVO SIMULADOR", "-keyout", "ca.key",
                 "-out", "ca.pem", "-addext", "basicConstraints=critical,CA:TRUE",
                 "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
        _write(os.path.join(folder, "servidor.ext"),
               "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,keyEncipherment\n"
               "extendedKeyUsage=serverAuth\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n")
        _openssl("req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
                 "-keyout", "servidor.key", "-out", "servidor.csr", cwd=folder)
        _openssl("x509", "-req", "-in", "servidor.csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "3650", "-extfile", "servidor.ext",
                 "-out", "servidor.pem", cwd=folder)
        issue_client(folder, "contribuinte", cnpj)
        password = secrets.token_urlsafe(12)
        _write(paths["password"], password + "\n")
        _openssl("pkcs12", "-export", "-in", "contribuinte.pem", "-inkey", "contribuinte.key",
                 "-certfile", "ca.pem", "-out", "contribuinte.pfx",
                 "-passout", "file:contribuinte.senha", cwd=folder)
    finally:
        os.umask(old_umask)
    return paths


def issue_client(folder, stem, cnpj):
    """An e-CNPJ certificate <stem>.pem with its key <stem>.key, issued by the
    folder's CA; returns (certificate, key) paths."""
    old_umask = os.umask(0o077)
    try:
        _write(os.path.join(folder, stem + ".ext"),
               "basicConstraints=CA:FALSE\nkeyUsage=digitalSignature,nonRepudiation,"
               "keyEncipherment\nextendedKeyUsage=clientAuth,emailProtection\n"
               "subjectAltName=otherName:2.16.76.1.3.3;PRINTABLESTRING:%s\n" % cnpj)
        _openssl("req", "-newkey", "rsa:2048", "-nodes",
                 "-subj", "/C=BR/O=ICP-Brasil/CN=EMPRESA SIMULADA LTDA:%s" % cnpj,
                 "-keyout", stem + ".key", "-out", stem + ".csr", cwd=folder)
        _openssl("x509", "-req", "-in", stem + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
                 "-CAcreateserial", "-days", "3650", "-extfile", stem + ".ext",
                 "-out", stem + ".pem", cwd=folder)
    finally:
        os.umask(old_umask)
    return os.path.join(folder, stem + ".pem"), os.path.join(folder, stem + ".key")


def read_password(paths):
    with open(paths["password"], "r", encoding="ascii") as f:
        return f.read().strip()
