#!/usr/bin/env python3
"""Stand-in for the fiscal integrator program in tests.

Takes ".xml" command files from the input folder (deleting them, as the real
program does) and answers in the output folder according to the mode:

  answer        reply with a "retorno" at once
  late          reply after --delay seconds
  ignore-first  leave the first command untaken, answer the next ones
  ee            reply with the error code "EE"
  erro          reply with an "Erro" group and no "retorno"
  other         first a reply for another session, then the right one
  halves        write the reply straight under ".xml" in two halves
  seven         reply with 7 "|" parts, the 7th the Base64 of --payload
  parts         reply with the text of --payload as it stands
  none          take the command and never answer

Every taken command is copied into --record (when given) under its name.
Replies other than "halves" go through a temporary file renamed into place.
"""
import argparse
import base64
import os
import re
import sys
import time


def session_of(text):
    match = re.search(r"<Identificador>\s*<Valor>\s*(-?\d+)\s*</Valor>", text)
    return int(match.group(1)) if match else None


def reply_xml(session, codigo="AP", valor="Processado", body="<retorno>OK</retorno>",
              wrap=True):
    if wrap:
        body = "<Resposta>%s</Resposta>" % body
    return ("<Integrador><Identificador><Valor>%d</Valor></Identificador>"
            "<IntegradorResposta><Codigo>%s</Codigo><Valor>%s</Valor></IntegradorResposta>"
            "%s</Integrador>" % (session, codigo, valor, body))


def publish(folder, name, text):
    temporary = os.path.join(folder, name + ".tmp")
    with open(temporary, "w", encoding="utf-8") as handle:
        handle.write(text)
    os.replace(temporary, os.path.join(folder, name + ".xml"))


def answer(args, session, count):
    name = "resposta-%d-%d" % (session, count)
    if args.mode == "none":
        return
    if args.mode == "late":
        time.sleep(args.delay)
    if args.mode == "ee":
        publish(args.output, name, reply_xml(session, "EE", "Erro no processamento"))
    elif args.mode == "erro":
        publish(args.output, name, reply_xml(session, "ER", "Falha",
                                             "<Erro><Mensagem>Falha no validador</Mensagem></Erro>", False))
    elif args.mode == "other":
        publish(args.output, "outra-" + name, reply_xml(session + 1))
        time.sleep(0.3)
        publish(args.output, name, reply_xml(session))
    elif args.mode == "halves":
        text = reply_xml(session, body="<retorno>COMPLETO</retorno>")
        path = os.path.join(args.output, name + ".xml")
        with open(path, "w", encoding="utf-8") as handle:
            handle.write(text[: len(text) // 2])
            handle.flush()
            time.sleep(0.8)
            handle.write(text[len(text) // 2:])
    elif args.mode in ("seven", "parts"):
        with open(args.payload, "rb") as handle:
            payload = handle.read()
        if args.mode == "seven":
            encoded = base64.b64encode(payload).decode("ascii")
            body = "%d|0|Processado|1|2|3|%s" % (session, encoded)
        else:
            body = payload.decode("utf-8")
        publish(args.output, name, reply_xml(session, body="<retorno>%s</retorno>" % body))
    else:
        publish(args.output, name, reply_xml(session))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--input", required=True)
    parser.add_argument("--output", required=True)
    parser.add_argument("--mode", default="answer")
    parser.add_argument("--delay", type=float, default=1.0)
    parser.add_argument("--payload")
    parser.add_argument("--record")
    parser.add_argument("--ready", required=True)
    args = parser.parse_args()
    ignored = set()
    count = 0
    with open(args.ready, "w", encoding="utf-8") as handle:
        handle.write("ready")
    while True:
        for entry in sorted(os.listdir(args.input)):
            path = os.path.join(args.input, entry)
            if not entry.endswith(".xml") or path in ignored:
                continue
            if args.mode == "ignore-first" and not ignored:
                ignored.add(path)
                continue
            with open(path, encoding="utf-8") as handle:
                text = handle.read()
            os.remove(path)
            if args.record:
                with open(os.path.join(args.record, entry), "w", encoding="utf-8") as handle:
                    handle.write(text)
            session = session_of(text)
            if session is None:
                continue
            count += 1
            answer(args, session, count)
        time.sleep(0.05)


if __name__ == "__main__":
    sys.exit(main())
