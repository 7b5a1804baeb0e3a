#!/usr/bin/env python3
"""The top-level windows of the X server DISPLAY names, as a person sees them.

    janelas_x.py listar                     the titles of the windows shown
    janelas_x.py esperar TITULO SEGUNDOS [QUANTAS]
                                            0 once a window whose title begins
                                            with TITULO is shown (with QUANTAS:
                                            once exactly that many such windows
                                            are, 0 for none), 1 when not within
                                            SEGUNDOS
    janelas_x.py fechar TITULO              asks each such window to close, as
                                            its close button does; 1 when none
    janelas_x.py focar TITULO               gives the keyboard to the topmost such
                                            window, as a click on it does; 1 when
                                            none
    janelas_x.py medir TITULO               for each such window a line "pid x y
                                            largura altura", after a first line
                                            with the screen's "largura altura";
                                            1 when none
    janelas_x.py teclas TEXTO               gives each character of TEXTO that no
                                            key gives a key of its own, one that
                                            gave nothing, until no program is
                                            connected (the server then starts
                                            over); 1 when some character still
                                            has no key

Only libX11 through ctypes: no package beyond the X server's own libraries.
"""
import ctypes
import sys
import time

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
Display = ctypes.c_void_p
Window = ctypes.c_ulong
Atom = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int),
                ("height", ctypes.c_int), ("border_width", ctypes.c_int),
                ("depth", ctypes.c_int), ("visual", ctypes.c_void_p), ("root", Window),
                ("c_class", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong),
                ("map_installed", ctypes.c_int), ("map_state", ctypes.c_int),
                ("all_event_masks", ctypes.c_long), ("your_event_mask", ctypes.c_long),
                ("do_not_propagate_mask", ctypes.c_long), ("override_redirect", ctypes.c_int),
                ("screen", ctypes.c_void_p)]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                ("send_event", ctypes.c_int), ("display", Display), ("window", Window),
                ("message_type", Atom), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class XEvent(ctypes.Union):
    _fields_ = [("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


x11.XOpenDisplay.restype = Display
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [Display]
x11.XQueryTree.argtypes = [Display, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XInternAtom.restype = Atom
x11.XInternAtom.argtypes = [Display, ctypes.c_char_p, ctypes.c_int]
x11.XGetWindowAttributes.argtypes = [Display, Window, ctypes.POINTER(XWindowAttributes)]
x11.XGetWindowProperty.argtypes = [Display, Window, Atom, ctypes.c_long, ctypes.c_long,
                                   ctypes.c_int, Atom, ctypes.POINTER(Atom),
                                   ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.POINTER(ctypes.c_ubyte))]
x11.XSetInputFocus.argtypes = [Display, Window, ctypes.c_int, ctypes.c_ulong]
x11.XGetInputFocus.argtypes = [Display, ctypes.POINTER(Window), ctypes.POINTER(ctypes.c_int)]
x11.XSendEvent.argtypes = [Display, Window, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
x11.XDisplayKeycodes.argtypes = [Display, ctypes.POINTER(ctypes.c_int),
                                ctypes.POINTER(ctypes.c_int)]
x11.XGetKeyboardMapping.restype = ctypes.POINTER(ctypes.c_ulong)
x11.XGetKeyboardMapping.argtypes = [Display, ctypes.c_ubyte, ctypes.c_int,
                                    ctypes.POINTER(ctypes.c_int)]
x11.XChangeKeyboardMapping.argtypes = [Display, ctypes.c_int, ctypes.c_int,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.c_int]
x11.XSync.argtypes = [Display, ctypes.c_int]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [Display]
x11.XCloseDisplay.argtypes = [Display]

# A window can go away between the listing and a question about it (the
# status pop-up comes and goes): Xlib's own handler would then end this
# program with 1, which "esperar" means as "not shown". The call that asked
# fails instead, and the window is passed over.
ErrorHandler = ctypes.CFUNCTYPE(ctypes.c_int, Display, ctypes.c_void_p)
x11.XSetErrorHandler.argtypes = [ErrorHandler]
x11.XSetErrorHandler.restype = ctypes.c_void_p
_ignora_erro = ErrorHandler(lambda dpy, evento: 0)
x11.XSetErrorHandler(_ignora_erro)


def propriedade(dpy, janela, nome, itens_no_maximo):
    """The window's property `nome`: bytes for 8-bit items, a list of numbers
    for 32-bit ones; None when the window has none."""
    tipo = Atom()
    formato = ctypes.c_int()
    itens = ctypes.c_ulong()
    resto = ctypes.c_ulong()
    valor = ctypes.POINTER(ctypes.c_ubyte)()
    if x11.XGetWindowProperty(dpy, janela, x11.XInternAtom(dpy, nome, 0), 0, itens_no_maximo, 0,
                              0, ctypes.byref(tipo), ctypes.byref(formato), ctypes.byref(itens),
                              ctypes.byref(resto), ctypes.byref(valor)) != 0 or not valor:
        return None
    try:
        if formato.value == 32:  # Xlib hands 32-bit items over as C longs
            return list(ctypes.cast(valor, ctypes.POINTER(ctypes.c_long))[:itens.value])
        return bytes(valor[:itens.value])
    finally:
        x11.XFree(valor)


def titulo(dpy, janela):
    nome = propriedade(dpy, janela, b"_NET_WM_NAME", 1024)
    return nome.decode("utf-8", "replace") if isinstance(nome, bytes) else ""


def processo(dpy, janela):
    """The pid the window's program gives in _NET_WM_PID; 0 when none."""
    pid = propriedade(dpy, janela, b"_NET_WM_PID", 1)
    return pid[0] if isinstance(pid, list) and pid else 0


def mostradas(dpy):
    raiz, pai = Window(), Window()
    filhas = ctypes.POINTER(Window)()
    n = ctypes.c_uint()
    if not x11.XQueryTree(dpy, x11.XDefaultRootWindow(dpy), ctypes.byref(raiz), ctypes.byref(pai),
                          ctypes.byref(filhas), ctypes.byref(n)):
        return []
    janelas = [filhas[i] for i in range(n.value)]
    if filhas:
        x11.XFree(filhas)
    resultado = []
    for janela in janelas:
        atributos = XWindowAttributes()
        if x11.XGetWindowAttributes(dpy, janela, ctypes.byref(atributos)) and \
                atributos.map_state == 2:  # IsViewable
            resultado.append((janela, titulo(dpy, janela)))
    return resultado


def fechar(dpy, janela):
    evento = XEvent()
    evento.xclient.type = 33  # ClientMessage
    evento.xclient.window = janela
    evento.xclient.message_type = x11.XInternAtom(dpy, b"WM_PROTOCOLS", 0)
    evento.xclient.format = 32
    evento.xclient.data[0] = x11.XInternAtom(dpy, b"WM_DELETE_WINDOW", 0)
    evento.xclient.data[1] = 0  # CurrentTime
    x11.XSendEvent(dpy, janela, 0, 0, ctypes.byref(evento))
    x11.XFlush(dpy)


def focada(dpy):
    janela = Window()
    volta = ctypes.c_int()
    x11.XGetInputFocus(dpy, ctypes.byref(janela), ctypes.byref(volta))
    return janela.value


def focar(dpy, alvos):
    """Gives the keyboard to the topmost of `alvos` (the last in stacking
    order: a box over its dialog) and waits until the server says so."""
    janela = alvos[-1]
    if focada(dpy) == janela:
        return True
    x11.XSetInputFocus(dpy, janela, 2, 0)  # RevertToParent, CurrentTime
    limite = time.monotonic() + 2
    while time.monotonic() < limite:
        if focada(dpy) == janela:
            return True
        time.sleep(0.02)
    return False


def keysym(caractere):
    """The keysym X names `caractere` by: Latin-1 as itself, the rest of
    Unicode above 0x01000000."""
    codigo = ord(caractere)
    return codigo if codigo < 0x100 else 0x01000000 + codigo


def mapa_do_teclado(dpy):
    """The first key's code and, from it on, the keysyms each key gives."""
    primeira, ultima = ctypes.c_int(), ctypes.c_int()
    x11.XDisplayKeycodes(dpy, ctypes.byref(primeira), ctypes.byref(ultima))
    por_tecla = ctypes.c_int()
    quantas = ultima.value - primeira.value + 1
    mapa = x11.XGetKeyboardMapping(dpy, primeira.value, quantas, ctypes.byref(por_tecla))
    if not mapa:
        return primeira.value, []
    try:
        return primeira.value, [[mapa[i * por_tecla.value + j] for j in range(por_tecla.value)]
                                for i in range(quantas)]
    finally:
        x11.XFree(mapa)


def teclas(dpy, texto):
    """Puts each character of `texto` that no key gives alone on a key that
    gave nothing (typed without Shift); False when some character still has
    no key."""
    primeira, simbolos = mapa_do_teclado(dpy)
    presentes = set(s for tecla in simbolos for s in tecla)
    livres = [primeira + i for i, tecla in enumerate(simbolos) if not any(tecla)]
    faltam = sorted(set(keysym(c) for c in texto) - presentes)
    for simbolo, tecla in zip(faltam, livres):
        novo = (ctypes.c_ulong * len(simbolos[0]))(simbolo)
        x11.XChangeKeyboardMapping(dpy, tecla, len(simbolos[0]), novo, 1)
    x11.XSync(dpy, 0)
    _, simbolos = mapa_do_teclado(dpy)
    return set(keysym(c) for c in texto) <= set(s for tecla in simbolos for s in tecla)


def main(argumentos):
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        print("janelas_x: sem servidor X em DISPLAY", file=sys.stderr)
        return 2
    try:
        if argumentos[:1] == ["listar"]:
            for _, nome in mostradas(dpy):
                print(nome)
            return 0
        if argumentos[:1] == ["esperar"] and len(argumentos) in (3, 4):
            limite = time.monotonic() + float(argumentos[2])
            quantas = int(argumentos[3]) if len(argumentos) == 4 else None
            while time.monotonic() < limite:
                n = sum(1 for _, nome in mostradas(dpy) if nome.startswith(argumentos[1]))
                if n == quantas or (quantas is None and n > 0):
                    return 0
                time.sleep(0.1)
            return 1
        if argumentos[:1] == ["fechar"] and len(argumentos) == 2:
            alvos = [j for j, nome in mostradas(dpy) if nome.startswith(argumentos[1])]
            for janela in alvos:
                fechar(dpy, janela)
            return 0 if alvos else 1
        if argumentos[:1] == ["focar"] and len(argumentos) == 2:
            alvos = [j for j, nome in mostradas(dpy) if nome.startswith(argumentos[1])]
            return 0 if alvos and focar(dpy, alvos) else 1
        if argumentos[:1] == ["medir"] and len(argumentos) == 2:
            alvos = [j for j, nome in mostradas(dpy) if nome.startswith(argumentos[1])]
            tela = XWindowAttributes()
            x11.XGetWindowAttributes(dpy, x11.XDefaultRootWindow(dpy), ctypes.byref(tela))
            print(tela.width, tela.height)
            for janela in alvos:
                a = XWindowAttributes()
                if x11.XGetWindowAttributes(dpy, janela, ctypes.byref(a)):
                    print(processo(dpy, janela), a.x, a.y, a.width, a.height)
            return 0 if alvos else 1
        if argumentos[:1] == ["teclas"] and len(argumentos) == 2:
            return 0 if teclas(dpy, argumentos[1]) else 1
        print(__doc__, file=sys.stderr)
        return 2
    finally:
        x11.XCloseDisplay(dpy)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
