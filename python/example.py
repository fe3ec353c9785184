import tonara

# A square wave holds the odd harmonics at 1/n of the fundamental.
table = [(n, round(100 / n, 1), 0) for n in range(3, 20, 2)]
wave = tonara.synthesize(table)  # numpy float64, 32768 samples in 0..16383
print(len(wave), round(wave.min()), round(wave.max()))

tonara.write_wvt("square.wvt", table, frequency="1.5k", amplitude=0.5,
                 date="2024-05-17 14:03:09")
back = tonara.read("square.wvt")
print(back.kind, back.frequency, back.amplitude, back.offset)
assert (back.samples == wave.astype(int)).all()

levels = tonara.figures(back, harmonics=7)["harmonics"]
print("odd harmonics, dB:", [round(h["level_db"], 1) for h in levels[::2]])

pixels = tonara.render(back)  # the window's plot, RGBA, 422 x 510 x 4
try:
    import matplotlib.pyplot as plt
except ImportError:
    print("image", pixels.shape, "(no matplotlib here to show it)")
else:
    plt.imshow(pixels)
    plt.axis("off")
    plt.savefig("square.png")
