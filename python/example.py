# The README's Python example: a square wave from its odd harmonics, saved
# for the generator, read back, measured and drawn.
import tonara

# A square wave holds the odd harmonics at 1/n of the fundamental.
table = [(n, round(100 / n, 1), 0) for n in range(3, 20, 2)]
wave = tonara.synthesize(table)
print(len(wave), wave.min(), wave.max())

tonara.write_wvt("square.wvt", table, frequency="1.5k", amplitude=0.5,
                 date="2024-05-17 14:03:09")
back = tonara.read("square.wvt")
print(back.kind, back.frequency, back.amplitude, back.offset)
assert (back.samples == wave.astype(int)).all()

levels = tonara.figures(back, harmonics=5)["harmonics"]
print([round(h["level_db"], 1) for h in levels])

pixels = tonara.render(back)  # 422 x 510 x 4, RGBA
try:
    import matplotlib.pyplot as plt
except ImportError:
    print("plot:", pixels.shape)
else:
    plt.imshow(pixels)
    plt.axis("off")
    plt.savefig("square.png")
