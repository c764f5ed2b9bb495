class Particle:
    def __init__(self, x, vx):
        self.x = x
        self.vx = vx


def main():
    particles = [Particle(i * 50, i % 7 - 3) for i in range(1000)]
    for _ in range(9000):
        for p in particles:
            p.x += p.vx
            if p.x > 50000 or p.x < 0:
                p.vx = -p.vx
    print(sum(p.x for p in particles))


main()
